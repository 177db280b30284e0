/*
 * Encodes each frame into one reused buffer, seals it there when a key is set, which then needs a
 * counter too, and sends it.
 */
#include "sender/PlainOutlet.h"

#include "net/UdpSender.h"

namespace joystick_udp {

bool PlainOutlet::put(const ChannelFrame& frame, ChannelMask, bool last) {
  if (frame.empty()) {
    return false;  // no frame, no datagram
  }
  std::size_t size = encodeFrameAt(frame, channels_, datagram_);
  if (key_ != nullptr) {
    size = sealFrame(*key_, counter_->next(), datagram_, size);
  }
  return last ? sender_.sendLast(datagram_, size) : sender_.send(datagram_, size);
}

}  // namespace joystick_udp
