/*
 * Turns a socket wait into a yes or no, clearing the wake-up handle after a request so that the
 * next wait can sleep.
 */
#include "monitor/Receiving.h"

#include <algorithm>

namespace joystick_udp {

bool waitForDatagram(DatagramSocket& socket, const Requests& requests, int timeoutMs) {
  switch (socket.wait(requests.wakeUp(), timeoutMs)) {
    case DatagramSocket::Woken::Datagram:
      return true;
    case DatagramSocket::Woken::Wake:
      requests.clearWakeUp();
      break;
    case DatagramSocket::Woken::Time:
      break;
  }
  return false;
}

}  // namespace joystick_udp
