#pragma once

#include <poll.h>
#include <unistd.h>

#include "monitor/Requests.h"

namespace joystick_udp {

// Waits until the descriptor is ready for events (POLLIN, POLLOUT), a request arrives or
// timeoutMs pass (negative: no limit); true when it is ready and no request came. For the
// monitor's POSIX files.
inline bool waitFor(const Requests& requests, int fd, short events, int timeoutMs) {
  pollfd ready[2] = {{fd, events, 0}, {static_cast<int>(requests.wakeUp()), POLLIN, 0}};
  const int result = poll(ready, 2, timeoutMs);
  if (result > 0 && (ready[1].revents & POLLIN) != 0) {
    requests.clearWakeUp();
    return false;
  }
  return result > 0 && (ready[0].revents & (events | POLLERR | POLLHUP)) != 0;
}

}  // namespace joystick_udp
