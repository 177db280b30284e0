#pragma once

#include <chrono>
#include <cstdint>

// Reports the passes whose send failed, so that a lasting failure costs a few lines a second
// however fast the program runs. The first failed pass after a success, and the first with a
// new error code, is told in full at once: "Send failed: <code>" (when the system gave a code)
// and "Failed to send UDP packet". Further failures are counted and told at most once per
// kInterval as "Failed to send UDP packet <n> more times (Send failed: <code>)", which names the
// latest code; so are full reports beyond kMostFull in one interval, so that a failure that
// comes and goes on every other pass floods nothing either. A success once kInterval has passed
// since the last line, and finish(), tell what is still untold.
//
// Call failed() or passed() once per pass, and finish() at the end of the run. The clock is
// read only while there is something to tell.
class FailureReport {
 public:
  using Clock = std::chrono::steady_clock;
  using Now = Clock::time_point (*)();

  static constexpr std::chrono::seconds kInterval{1};
  static constexpr int kMostFull = 3;

  explicit FailureReport(Now now = Clock::now) : now_(now) {}
  FailureReport(const FailureReport&) = delete;
  FailureReport& operator=(const FailureReport&) = delete;

  // code is the system's error code, or 0 when there is none.
  void failed(int code);
  void passed() {
    failing_ = false;
    if (untold_ > 0) {
      passedWithUntold();
    }
  }
  void finish() { tellUntold(); }

 private:
  void passedWithUntold();
  void tellUntold();

  const Now now_;
  bool failing_ = false;  // the last pass failed, with lastCode_
  int lastCode_ = 0;
  std::int64_t untold_ = 0;       // failed passes counted since the last line
  int untoldCode_ = 0;            // the latest of their codes
  Clock::time_point lastLine_{};  // when a line was last printed
  Clock::time_point window_{};    // when the interval that counts full reports began
  int fullInWindow_ = 0;
};
