#include "net/FailureReport.h"

#include <cinttypes>

#include "console/Console.h"

void FailureReport::failed(int code) {
  const Clock::time_point now = now_();
  if (now - window_ >= kInterval) {
    window_ = now;
    fullInWindow_ = 0;
  }
  const bool fresh = !failing_ || code != lastCode_;
  failing_ = true;
  lastCode_ = code;
  if (fresh && fullInWindow_ < kMostFull) {
    tellUntold();  // the earlier failures come first
    if (code != 0) {
      printLine(ConsoleStream::Error, "Send failed: %d", code);
    }
    printLine(ConsoleStream::Error, "Failed to send UDP packet");
    ++fullInWindow_;
    lastLine_ = now;
    return;
  }
  ++untold_;
  untoldCode_ = code;
  if (now - lastLine_ >= kInterval) {
    tellUntold();
    lastLine_ = now;
  }
}

void FailureReport::passedWithUntold() {
  const Clock::time_point now = now_();
  if (now - lastLine_ >= kInterval) {
    tellUntold();
    lastLine_ = now;
  }
}

void FailureReport::tellUntold() {
  if (untold_ == 0) {
    return;
  }
  const char* const times = untold_ == 1 ? "time" : "times";
  if (untoldCode_ != 0) {
    printLine(ConsoleStream::Error,
              "Failed to send UDP packet %" PRId64 " more %s (Send failed: %d)", untold_, times,
              untoldCode_);
  } else {
    printLine(ConsoleStream::Error, "Failed to send UDP packet %" PRId64 " more %s", untold_,
              times);
  }
  untold_ = 0;
}
