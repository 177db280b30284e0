#pragma once

#include <chrono>

// How this system waits, in one small file per system.

// Readies the calling thread for exact pauses; called once, before the first.
void preparePauses();

// Waits until deadline on the steady clock, or for part of the way there (the caller reads the
// clock again and waits for what is left). now is the clock's latest reading.
void waitTowards(std::chrono::steady_clock::time_point deadline,
                 std::chrono::steady_clock::time_point now);
