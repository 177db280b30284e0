#pragma once

#include "frame/ChannelFrame.h"

namespace joystick_udp {

// What the run's frames go out as, chosen once, at the start: the frame on the wire
// (PlainOutlet) or a MAVLink message of it (MavlinkLink). Each puts one frame, with its channels
// that carry an input, into one datagram of its making and hands it to the sender; the encoder is
// where what proves the sender goes.
class FrameOutlet {
 public:
  FrameOutlet() = default;
  virtual ~FrameOutlet() = default;
  FrameOutlet(const FrameOutlet&) = delete;
  FrameOutlet& operator=(const FrameOutlet&) = delete;

  // One frame; as the run's last with last (tried again while the system cannot take it at
  // once). false when it did not go out, the system's code in the sender's lastError().
  virtual bool put(const ChannelFrame& frame, ChannelMask fed, bool last) = 0;
  // What gives back what the run took of the receiver, as the run's last: nothing for the frame,
  // whose receiver has nothing to give back. false when it did not go out.
  virtual bool release() = 0;
  // Whether the frame SDL makes of a lost controller may go out, as the plain stream has always
  // sent it; a MAVLink vehicle gets the release in its place.
  virtual bool takesSdlsLostFrame() const = 0;
};

}  // namespace joystick_udp
