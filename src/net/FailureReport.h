#pragma once

#include <chrono>
#include <cstdint>

#include "console/LineLimit.h"

namespace joystick_udp {

// Reports the passes whose send failed, so that a lasting failure costs a few lines a second
// however fast the program runs. The first failed pass after a success, and the first with a
// new error code, is told in full at once: "Send failed: <code>" (when the system gave a code)
// and "Failed to send UDP packet". Further failures are counted and told at most once per
// interval as "Failed to send UDP packet <n> more times (Send failed: <code>)", which names the
// latest code; so are full reports beyond the limit's in one interval (LineLimit), so that a
// failure that comes and goes on every other pass floods nothing either. A success once an
// interval has passed since the last line, and finish(), tell what is still untold.
//
// Call failed() or passed() once per pass, and finish() at the end of the run. The clock is
// read only while there is something to tell.
class FailureReport {
 public:
  using Clock = LineLimit::Clock;
  using Now = Clock::time_point (*)();

  explicit FailureReport(Now now = Clock::now) : now_(now) {}
  FailureReport(const FailureReport&) = delete;
  FailureReport& operator=(const FailureReport&) = delete;

  // code is the system's error code, or 0 when there is none.
  void failed(int code);
  void passed() {
    failing_ = false;
    if (limit_.unsaid() > 0) {
      passedWithUnsaid();
    }
  }
  void finish() {
    if (limit_.unsaid() > 0) {
      sayUnsaid(now_());
    }
  }

 private:
  void passedWithUnsaid();
  void sayUnsaid(Clock::time_point now);

  const Now now_;
  bool failing_ = false;  // the last pass failed, with lastCode_
  int lastCode_ = 0;
  int unsaidCode_ = 0;  // the latest code of the failures counted and not yet told
  LineLimit limit_;
};

}  // namespace joystick_udp
