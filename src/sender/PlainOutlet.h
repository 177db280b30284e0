#pragma once

#include <cstddef>

#include "frame/ChannelFrame.h"
#include "sender/FrameOutlet.h"
#include "wire/FrameCodec.h"
#include "wire/FrameTrailer.h"

namespace joystick_udp {

class UdpSender;

class Key;

// The frame on the wire: its first channels (--channels), each as two bytes (FrameCodec.h), one
// datagram a frame; with a key (--key), each followed by the trailer that proves it
// (FrameTrailer.h), its counter the next of the counter's. The sender, the key and the counter
// outlive it.
class PlainOutlet final : public FrameOutlet {
 public:
  PlainOutlet(UdpSender& sender, int channels, const Key* key = nullptr,
              FrameCounter* counter = nullptr)
      : sender_(sender), channels_(channels), key_(key), counter_(counter) {}

  bool put(const ChannelFrame& frame, ChannelMask fed, bool last) override;
  bool release() override { return true; }
  bool takesSdlsLostFrame() const override { return true; }

 private:
  UdpSender& sender_;
  const int channels_;
  const Key* const key_;
  FrameCounter* const counter_;
  unsigned char datagram_[kLongestSealed]{};
};

}  // namespace joystick_udp
