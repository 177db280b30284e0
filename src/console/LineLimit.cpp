/*
 * Admits at most kMostFull lines per window and counts the refused ones until takeCount() collects
 * them.
 */
#include "console/LineLimit.h"

namespace joystick_udp {

bool LineLimit::admit(Clock::time_point now) {
  if (now - window_ >= kInterval) {
    window_ = now;
    fullInWindow_ = 0;
  }
  if (fullInWindow_ >= kMostFull) {
    ++unsaid_;
    return false;
  }
  ++fullInWindow_;
  lastLine_ = now;
  return true;
}

std::uint64_t LineLimit::takeCount(Clock::time_point now) {
  const std::uint64_t count = unsaid_;
  unsaid_ = 0;
  // Leaves fullInWindow_ alone, so taking the count uses none of the window's allowance.
  lastLine_ = now;
  return count;
}

}  // namespace joystick_udp
