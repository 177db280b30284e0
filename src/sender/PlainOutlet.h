#pragma once

#include <cstddef>

#include "frame/ChannelFrame.h"
#include "sender/FrameOutlet.h"
#include "wire/FrameCodec.h"

namespace joystick_udp {

class UdpSender;

// The frame on the wire: its first channels (--channels), each as two bytes (FrameCodec.h), one
// datagram a frame. The sender outlives it.
class PlainOutlet final : public FrameOutlet {
 public:
  PlainOutlet(UdpSender& sender, int channels) : sender_(sender), channels_(channels) {}

  bool put(const ChannelFrame& frame, ChannelMask fed, bool last) override;
  bool release() override { return true; }
  bool takesSdlsLostFrame() const override { return true; }

 private:
  UdpSender& sender_;
  const int channels_;
  unsigned char datagram_[kFrameBytes]{};
};

}  // namespace joystick_udp
