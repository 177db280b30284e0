#pragma once

#include "frame/ChannelFrame.h"
#include "frame/FrameSource.h"

namespace joystick_udp {

class JoystickReader;
class Shaper;

// The controllers as the run sends them, in one mapping: each read of the reader's inputs made
// into the frame, the first controller's in the frame's own layout (DefaultLayout.h, with its
// hats where hats is set), then every channel a profile's line gives shaped by the shaper where
// there is one (a lost controller's last frame too, which goes out only where no failsafe frame
// takes its place); and which of the frame's channels carry an input: a line's where the shaper
// says so, the others as the layout says. The reader and the shaper outlive it.
class ShapedSource {
 public:
  ShapedSource(JoystickReader& reader, Shaper* shaper, bool hats)
      : reader_(reader), shaper_(shaper), hats_(hats) {}
  ShapedSource(const ShapedSource&) = delete;
  ShapedSource& operator=(const ShapedSource&) = delete;

  // As JoystickReader::read(), with the frame filled for Frame and Recentred, and left as it was
  // otherwise. Allocates only the first time a frame is filled.
  Take read(ChannelFrame& frame);
  // Of the frame the latest read() gave.
  ChannelMask fed() const { return fed_; }

 private:
  JoystickReader& reader_;
  Shaper* const shaper_;  // null without a profile
  const bool hats_;       // --hats: the first controller's hats in the axis channels left free
  ChannelMask fed_ = kNoChannels;
};

}  // namespace joystick_udp
