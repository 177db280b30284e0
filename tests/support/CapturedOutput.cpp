#include "support/CapturedOutput.h"

#include <unistd.h>

CapturedOutput::CapturedOutput() {
  begin(out_);
  begin(err_);
  capturing_ = true;
}

CapturedOutput::~CapturedOutput() { stop(); }

void CapturedOutput::stop() {
  if (capturing_) {
    end(out_);
    end(err_);
    capturing_ = false;
  }
}

const std::string& CapturedOutput::out() {
  stop();
  return out_.text;
}

const std::string& CapturedOutput::err() {
  stop();
  return err_.text;
}

void CapturedOutput::begin(Stream& stream) {
  std::fflush(stream.file);
  stream.capture = std::tmpfile();
  stream.saved = dup(stream.fd);
  dup2(fileno(stream.capture), stream.fd);
}

void CapturedOutput::end(Stream& stream) {
  std::fflush(stream.file);
  dup2(stream.saved, stream.fd);
  close(stream.saved);
  std::rewind(stream.capture);
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, stream.capture)) > 0;) {
    stream.text.append(buffer, n);
  }
  std::fclose(stream.capture);
}
