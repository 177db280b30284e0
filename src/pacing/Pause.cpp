#include "pacing/Pause.h"

#include <algorithm>

#include "pacing/PausePlatform.h"
#include "stop/Stop.h"

namespace joystick_udp {

namespace {
using Clock = std::chrono::steady_clock;
constexpr std::int64_t kLongestWait = 24LL * 60 * 60 * 1000;
}  // namespace

std::int64_t waitMilliseconds(std::chrono::nanoseconds remaining) {
  const auto rounded = std::chrono::ceil<std::chrono::milliseconds>(remaining).count();
  return std::min(rounded, kLongestWait);
}

bool pauseFor(std::int64_t periodMs, const Stop* stop) {
  if (periodMs <= 0) {
    return stop == nullptr || !stop->requested();
  }
  return pauseUntil(Clock::now() + std::chrono::milliseconds(periodMs), stop);
}

bool pauseUntil(Clock::time_point deadline, const Stop* stop) {
  // A wait may end before its time (whole-millisecond timers, early wake-ups); waiting again
  // for what is left keeps the pause from ever being short.
  for (auto now = Clock::now(); now < deadline; now = Clock::now()) {
    if (stop != nullptr && stop->requested()) {
      return false;
    }
    waitTowards(deadline, now, stop);
  }
  return stop == nullptr || !stop->requested();
}

bool pauseUntilOr(Clock::time_point deadline, std::intptr_t ready, const Stop& stop) {
  const auto now = Clock::now();
  if (now < deadline) {
    stop.sleepFor(deadline - now, ready);
  }
  return !stop.requested();
}

}  // namespace joystick_udp
