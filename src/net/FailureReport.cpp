/*
 * Turns failed sends into error lines under one LineLimit: failed() sorts fresh failures from
 * repeated ones, and sayUnsaid() empties the limit's count into a single line.
 */
#include "net/FailureReport.h"

#include <cinttypes>

#include "console/Console.h"

namespace joystick_udp {

void FailureReport::failed(int code) {
  const Clock::time_point now = now_();
  const bool fresh = !failing_ || code != lastCode_;
  failing_ = true;
  lastCode_ = code;
  // A fresh failure is said in full where the limit allows; the limit counts it otherwise.
  if (fresh && limit_.admit(now)) {
    sayUnsaid(now);  // the earlier failures come first
    if (code != 0) {
      sayLine(ConsoleStream::Error, "Send failed: %d", code);
    }
    sayLine(ConsoleStream::Error, "Failed to send UDP packet");
    return;
  }
  // A fresh failure that was refused has been counted by admit() already, so only a repeated one
  // is counted here.
  if (!fresh) {
    limit_.count();
  }
  // Set only now, because the sayUnsaid() above still needs the code of the older failures; the
  // one below names this code.
  unsaidCode_ = code;
  if (limit_.countDue(now)) {
    sayUnsaid(now);
  }
}

void FailureReport::passedWithUnsaid() {
  const Clock::time_point now = now_();
  if (limit_.countDue(now)) {
    sayUnsaid(now);
  }
}

void FailureReport::sayUnsaid(Clock::time_point now) {
  if (limit_.unsaid() == 0) {
    return;
  }
  const std::uint64_t unsaid = limit_.takeCount(now);
  const char* const times = unsaid == 1 ? "time" : "times";
  if (unsaidCode_ != 0) {
    sayLine(ConsoleStream::Error, "Failed to send UDP packet %" PRIu64 " more %s (Send failed: %d)",
            unsaid, times, unsaidCode_);
  } else {
    sayLine(ConsoleStream::Error, "Failed to send UDP packet %" PRIu64 " more %s", unsaid, times);
  }
}

}  // namespace joystick_udp
