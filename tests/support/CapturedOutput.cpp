#include "support/CapturedOutput.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "console/Console.h"

namespace joystick_udp {

namespace {

int realOutputFd = -1;  // the saved standard output of the capture running now

// GoogleTest prints a failure to standard output, which a capture would swallow; this prints it
// where the person running the tests sees it.
class FailureEcho : public ::testing::EmptyTestEventListener {
  void OnTestPartResult(const ::testing::TestPartResult& result) override {
    if (realOutputFd < 0 || !result.failed()) {
      return;
    }
    const std::string text = std::string(result.file_name() ? result.file_name() : "?") + ":" +
                             std::to_string(result.line_number()) +
                             ": Failure (while output was captured)\n" + result.message() + "\n";
    // A failure message is far below 4 GiB; Windows' write takes an unsigned int.
    const auto written = write(realOutputFd, text.data(), static_cast<unsigned int>(text.size()));
    static_cast<void>(written);
  }
};

void echoFailures() {
  static const bool installed = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new FailureEcho);
    return true;
  }();
  static_cast<void>(installed);
}

}  // namespace

CapturedOutput::CapturedOutput() {
  echoFailures();
  if (!begin(out_)) {
    return;
  }
  if (!begin(err_)) {
    end(out_);
    return;
  }
  capturing_ = true;
  realOutputFd = out_.saved;
}

CapturedOutput::~CapturedOutput() { stop(); }

void CapturedOutput::stop() {
  if (capturing_) {
    realOutputFd = -1;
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

bool CapturedOutput::begin(Stream& stream) {
  std::fflush(stream.file);
  stream.capture = std::tmpfile();
  if (stream.capture == nullptr) {
    ADD_FAILURE() << "cannot capture descriptor " << stream.fd
                  << ": tmpfile failed: " << std::strerror(errno);
    return false;
  }
  stream.saved = dup(stream.fd);
  if (stream.saved < 0 || dup2(fileno(stream.capture), stream.fd) < 0) {
    ADD_FAILURE() << "cannot capture descriptor " << stream.fd << ": " << std::strerror(errno);
    if (stream.saved >= 0) {
      close(stream.saved);
    }
    std::fclose(stream.capture);
    stream.capture = nullptr;
    return false;
  }
  return true;
}

void CapturedOutput::end(Stream& stream) {
  std::fflush(stream.file);
  if (dup2(stream.saved, stream.fd) < 0) {
    ADD_FAILURE() << "cannot restore descriptor " << stream.fd << ": " << std::strerror(errno);
  }
  close(stream.saved);
  std::rewind(stream.capture);
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, stream.capture)) > 0;) {
    stream.text.append(buffer, n);
  }
  std::fclose(stream.capture);
  stream.capture = nullptr;
  // The tests compare lines in one form everywhere, whatever ends them on this system.
  const std::string end = kLineEnd;
  if (end != "\n") {
    std::string lines;
    for (std::size_t at = 0, next; at < stream.text.size(); at = next + end.size()) {
      next = std::min(stream.text.find(end, at), stream.text.size());
      lines.append(stream.text, at, next - at);
      if (next < stream.text.size()) {
        lines += '\n';
      }
    }
    stream.text = lines;
  }
}

}  // namespace joystick_udp
