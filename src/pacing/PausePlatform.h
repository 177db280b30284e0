#pragma once

#include <chrono>

namespace joystick_udp {

class Stop;

// How this system waits, in one small file per system.

// Readies the calling thread for exact pauses; called once, before the first. With
// highResolution the waits are as fine as the system allows; without, a system that has a
// finer timer than whole milliseconds uses whole milliseconds anyway (for the tests of both).
// Returns whether the waits are finer than whole milliseconds.
bool preparePauses(bool highResolution = true);

// Waits until deadline on the steady clock, or for part of the way there (the caller reads the
// clock again and waits for what is left), or until the stop comes, when there is one. now is the
// clock's latest reading.
void waitTowards(std::chrono::steady_clock::time_point deadline,
                 std::chrono::steady_clock::time_point now, const Stop* stop);

}  // namespace joystick_udp
