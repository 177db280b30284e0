#pragma once

#include <chrono>
#include <cstdint>

namespace joystick_udp {

// The one rule for lines that something outside the program can cause as often as it likes (a
// send that keeps failing, a flood of datagrams, a stream that comes and goes): at most kMostFull
// such lines in full per kInterval, the others counted, and the count told in one line at most
// once per kInterval, so that any cause costs a few lines a second. The caller words the lines;
// this only says when.
class LineLimit {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::seconds kInterval{1};
  static constexpr int kMostFull = 3;

  // A line is wanted now: true when it may be said in full (then say it), false when it is
  // counted instead.
  bool admit(Clock::time_point now);

  // Counts a line without asking, for one that is never said in full.
  void count() { ++unsaid_; }

  // The count is to be told now: there is one, and an interval has passed since the last line.
  bool countDue(Clock::time_point now) const { return unsaid_ > 0 && now - lastLine_ >= kInterval; }
  // Takes the count, for a line that tells it now; the next count comes an interval later.
  std::uint64_t takeCount(Clock::time_point now);
  std::uint64_t unsaid() const { return unsaid_; }

 private:
  Clock::time_point window_{};  // when the interval that counts full lines began
  int fullInWindow_ = 0;
  Clock::time_point lastLine_{};  // when a line of either kind was last said
  std::uint64_t unsaid_ = 0;
};

}  // namespace joystick_udp
