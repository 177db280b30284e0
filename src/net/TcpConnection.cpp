/*
 * Builds whole sends and timed receives from the per-system sendSome(), receiveSome() and ready().
 */
#include "net/TcpConnection.h"

namespace joystick_udp {

bool TcpConnection::send(const unsigned char* data, std::size_t size, int timeoutMs) {
  std::size_t at = 0;
  while (at < size) {
    const long sent = sendSome(socket_, data + at, size - at);
    // 0 sent is no failure: the loop waits for room and tries again from the same offset.
    if (sent < 0 || (sent == 0 && !ready(socket_, true, timeoutMs))) {
      return false;
    }
    at += static_cast<std::size_t>(sent);
  }
  return true;
}

bool TcpConnection::receive(unsigned char* data, std::size_t size, std::size_t& got,
                            int timeoutMs) {
  got = 0;
  if (!ready(socket_, false, timeoutMs)) {
    return true;
  }
  const long read = receiveSome(socket_, data, size);
  // Readiness can prove empty; that gives got 0 and true, like a timeout.
  got = read > 0 ? static_cast<std::size_t>(read) : 0;
  return read >= 0;
}

}  // namespace joystick_udp
