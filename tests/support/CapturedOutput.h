#pragma once

#include <cstdio>
#include <string>

namespace joystick_udp {

// Sends this process's standard output and standard error (the descriptors, so raw writes are
// caught too) to files while it lives, so a test can read exactly what the code under test
// printed. stop() restores both streams. A test failure raised meanwhile is still shown: it is
// written to the real standard output as it happens. A capture that cannot start fails the test
// and leaves the streams alone.
class CapturedOutput {
 public:
  CapturedOutput();
  ~CapturedOutput();
  CapturedOutput(const CapturedOutput&) = delete;
  CapturedOutput& operator=(const CapturedOutput&) = delete;

  void stop();
  const std::string& out();  // stops the capture first
  const std::string& err();

 private:
  struct Stream {
    Stream(int descriptor, std::FILE* stream) : fd(descriptor), file(stream) {}
    int fd;
    std::FILE* file;
    int saved = -1;  // the original descriptor while capturing
    std::FILE* capture = nullptr;
    std::string text;
  };
  bool begin(Stream& stream);
  void end(Stream& stream);

  Stream out_{1, stdout};
  Stream err_{2, stderr};
  bool capturing_ = false;
};

}  // namespace joystick_udp
