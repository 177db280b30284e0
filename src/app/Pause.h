#pragma once

#include <chrono>
#include <cstdint>

// Whole milliseconds to wait for the remaining time: a fraction counts as a full millisecond,
// and one wait lasts at most 24 hours.
std::int64_t waitMilliseconds(std::chrono::nanoseconds remaining);

// Blocks until at least periodMs have passed on the monotonic clock, waking early never;
// returns at once when periodMs is 0 or negative. preparePauses() makes the waits exact.
void pauseFor(std::int64_t periodMs);

// Blocks until the monotonic clock reaches deadline, waking early never; returns at once when it
// has.
void pauseUntil(std::chrono::steady_clock::time_point deadline);
