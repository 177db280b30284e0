#pragma once

#include <chrono>
#include <cstdint>

namespace joystick_udp {

class Stop;

// Whole milliseconds to wait for the remaining time: a fraction counts as a full millisecond,
// and one wait lasts at most 24 hours.
std::int64_t waitMilliseconds(std::chrono::nanoseconds remaining);

// Blocks until the monotonic clock reaches deadline, waking early never, or until a stop comes:
// false then, at once, also for one that came before. Without a stop (null) only the clock ends
// it. preparePauses() makes the waits exact.
bool pauseUntil(std::chrono::steady_clock::time_point deadline, const Stop* stop = nullptr);

// The same for periodMs from now; returns at once when periodMs is 0 or negative.
bool pauseFor(std::int64_t periodMs, const Stop* stop = nullptr);

// Blocks until deadline, until ready (a handle as Stop::wakeHandle() is) may be ready, or until a
// stop comes: false then. A wake may come early; the caller looks again.
bool pauseUntilOr(std::chrono::steady_clock::time_point deadline, std::intptr_t ready,
                  const Stop& stop);

}  // namespace joystick_udp
