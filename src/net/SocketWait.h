#pragma once

#include <memory>

#include "net/SocketPlatform.h"

namespace joystick_udp {

// A wait, on a thread of its own, for a datagram on a socket or for another thread's wake(): a
// thread that reads what comes back on a sending socket, and must end at once when asked. One
// file per system (a poll of the socket and a pipe; on Windows an event the socket signals, made
// with WSAEventSelect, and one for the wake). The socket outlives it.
class SocketWait {
 public:
  explicit SocketWait(SocketHandle socket);
  ~SocketWait();
  SocketWait(const SocketWait&) = delete;
  SocketWait& operator=(const SocketWait&) = delete;

  // Waits up to timeoutMs for a datagram or a wake: which came, Time for neither. A wake stays
  // until it is taken here.
  enum class Woken { Datagram, Wake, Time };
  Woken wait(int timeoutMs);

  // From any thread; safe once the wait is made.
  void wake();

 private:
  struct Platform;
  std::unique_ptr<Platform> platform_;
};

}  // namespace joystick_udp
