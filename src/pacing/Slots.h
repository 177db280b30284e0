#pragma once

namespace joystick_udp {

// The one rule for what comes at a period: the next slot after one that was late is the first
// still to come, the missed ones skipped, so that a late wake-up, a stall or a flood never makes
// a burst to catch up. The looks of --on-change, the repeats while a source is away or a
// recording is quiet, and the guard's failsafe frames all keep to it.
//
// slot: the slot just taken; period: more than zero; now: the clock's time.
template <typename TimePoint, typename Duration>
TimePoint nextSlot(TimePoint slot, Duration period, TimePoint now) {
  TimePoint next = slot + period;
  if (next <= now) {
    next += ((now - next) / period + 1) * period;
  }
  return next;
}

}  // namespace joystick_udp
