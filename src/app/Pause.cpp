#include "app/Pause.h"

#include <algorithm>

#include "app/PausePlatform.h"

namespace {
using Clock = std::chrono::steady_clock;
constexpr std::int64_t kLongestWait = 24LL * 60 * 60 * 1000;
}  // namespace

std::int64_t waitMilliseconds(std::chrono::nanoseconds remaining) {
  const auto rounded = std::chrono::ceil<std::chrono::milliseconds>(remaining).count();
  return std::min(rounded, kLongestWait);
}

void pauseFor(std::int64_t periodMs) {
  if (periodMs > 0) {
    pauseUntil(Clock::now() + std::chrono::milliseconds(periodMs));
  }
}

void pauseUntil(Clock::time_point deadline) {
  // A wait may end before its time (whole-millisecond timers, early wake-ups); waiting again
  // for what is left keeps the pause from ever being short.
  for (auto now = Clock::now(); now < deadline; now = Clock::now()) {
    waitTowards(deadline, now);
  }
}
