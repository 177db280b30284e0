/*
 * Waits with poll() on the socket and on a pipe whose bytes stand for wakes.
 */
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "net/SocketWait.h"

namespace joystick_udp {

struct SocketWait::Platform {
  int socket = -1;
  int wake[2] = {-1, -1};  // a byte in it is a wake
};

SocketWait::SocketWait(SocketHandle socket) : platform_(std::make_unique<Platform>()) {
  platform_->socket = static_cast<int>(socket);
  // Non-blocking at both ends: wake() cannot hang on a full pipe, and the draining read in wait()
  // ends once the pipe is empty.
  if (pipe2(platform_->wake, O_CLOEXEC | O_NONBLOCK) != 0) {
    platform_->wake[0] = platform_->wake[1] = -1;
  }
}

SocketWait::~SocketWait() {
  for (const int fd : platform_->wake) {
    if (fd >= 0) {
      close(fd);
    }
  }
}

SocketWait::Woken SocketWait::wait(int timeoutMs) {
  pollfd ready[2] = {{platform_->socket, POLLIN, 0}, {platform_->wake[0], POLLIN, 0}};
  const int result = poll(ready, 2, timeoutMs);
  // The wake is looked at first, so a steady stream of datagrams cannot hold it off.
  if (result > 0 && (ready[1].revents & POLLIN) != 0) {
    char bytes[16];
    while (read(platform_->wake[0], bytes, sizeof bytes) > 0) {
    }
    return Woken::Wake;
  }
  // POLLERR counts as a datagram because a receive is what takes a pending error off the socket.
  return result > 0 && (ready[0].revents & (POLLIN | POLLERR)) != 0 ? Woken::Datagram : Woken::Time;
}

void SocketWait::wake() {
  const char byte = 0;
  const ssize_t written = write(platform_->wake[1], &byte, 1);
  static_cast<void>(written);  // a full pipe is a wake already
}

}  // namespace joystick_udp
