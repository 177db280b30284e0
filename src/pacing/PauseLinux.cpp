#include <sys/prctl.h>
#include <time.h>

#include "pacing/PausePlatform.h"
#include "stop/Stop.h"

namespace joystick_udp {

// The kernel may otherwise let a timer run up to 50 microseconds late to batch wake-ups. The
// waits are exact to the nanosecond either way.
bool preparePauses(bool /*highResolution*/) {
  prctl(PR_SET_TIMERSLACK, 1UL);
  return true;
}

// Without a stop, an absolute wait on the clock the steady clock reads (CLOCK_MONOTONIC) ends at
// the deadline itself, with no rounding to whole milliseconds. With one, the stop's own wait
// takes what is left, at the same timer slack.
void waitTowards(std::chrono::steady_clock::time_point deadline,
                 std::chrono::steady_clock::time_point now, const Stop* stop) {
  if (stop != nullptr) {
    stop->sleepFor(deadline - now);
    return;
  }
  const auto sinceEpoch = deadline.time_since_epoch();
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(sinceEpoch);
  timespec until{};
  until.tv_sec = static_cast<time_t>(seconds.count());
  until.tv_nsec = static_cast<long>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(sinceEpoch - seconds).count());
  clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr);
}

}  // namespace joystick_udp
