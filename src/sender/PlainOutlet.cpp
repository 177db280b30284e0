#include "sender/PlainOutlet.h"

#include "net/UdpSender.h"

namespace joystick_udp {

bool PlainOutlet::put(const ChannelFrame& frame, ChannelMask, bool last) {
  if (frame.empty()) {
    return false;  // no frame, no datagram
  }
  const std::size_t size = encodeFrame(frame, channels_, datagram_);
  return last ? sender_.sendLast(datagram_, size) : sender_.send(datagram_, size);
}

}  // namespace joystick_udp
