#pragma once

#include <chrono>

#include "pacing/Slots.h"

namespace joystick_udp {

// When --on-change looks at the controller, and when the floor sends the last frame again. The
// looks keep to a grid of kLook from the first, so a late wake-up delays one look only, and a look
// that is very late skips the grid's points it missed rather than catching up (nextSlot), so no
// slot of kLook has two. The floor is counted on the grid too: a frame sent at one look goes out
// again at the look a whole floor later, however late either wake-up was, so the floor's rate is
// kept exactly.
//
// Per look: ask due() whether the frame must go out (changed, or the floor has passed since the
// last send), call sent() when it did, then next() with the clock's time, and wait until at().
class LookSchedule {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kLook{1};

  // floor: the period; 0 or less sends at every look.
  LookSchedule(Clock::time_point first, std::chrono::milliseconds floor)
      : floor_(floor), look_(first) {}

  // The grid point of this look, which the wait ends at.
  Clock::time_point at() const { return look_; }

  bool due(bool changed) const { return changed || !sentOnce_ || look_ - sentAt_ >= floor_; }
  void sent() {
    sentAt_ = look_;
    sentOnce_ = true;
  }
  // The first grid point after now.
  void next(Clock::time_point now) { look_ = nextSlot(look_, kLook, now); }

 private:
  const std::chrono::milliseconds floor_;
  Clock::time_point look_;
  Clock::time_point sentAt_{};  // valid once sentOnce_
  bool sentOnce_ = false;
};

}  // namespace joystick_udp
