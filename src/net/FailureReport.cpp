#include "net/FailureReport.h"

#include <cinttypes>

#include "console/Console.h"

void FailureReport::failed(int code) {
  const Clock::time_point now = now_();
  const bool fresh = !failing_ || code != lastCode_;
  failing_ = true;
  lastCode_ = code;
  // A fresh failure is said in full where the limit allows; the limit counts it otherwise.
  if (fresh && limit_.full(now)) {
    tellUntold(now);  // the earlier failures come first
    if (code != 0) {
      printLine(ConsoleStream::Error, "Send failed: %d", code);
    }
    printLine(ConsoleStream::Error, "Failed to send UDP packet");
    return;
  }
  if (!fresh) {
    limit_.count();
  }
  untoldCode_ = code;
  if (limit_.countDue(now)) {
    tellUntold(now);
  }
}

void FailureReport::passedWithUntold() {
  const Clock::time_point now = now_();
  if (limit_.countDue(now)) {
    tellUntold(now);
  }
}

void FailureReport::tellUntold(Clock::time_point now) {
  if (limit_.untold() == 0) {
    return;
  }
  const std::uint64_t untold = limit_.takeCount(now);
  const char* const times = untold == 1 ? "time" : "times";
  if (untoldCode_ != 0) {
    printLine(ConsoleStream::Error,
              "Failed to send UDP packet %" PRIu64 " more %s (Send failed: %d)", untold, times,
              untoldCode_);
  } else {
    printLine(ConsoleStream::Error, "Failed to send UDP packet %" PRIu64 " more %s", untold, times);
  }
}
