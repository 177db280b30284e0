#pragma once

#include "frame/ChannelFrame.h"
#include "frame/FrameSource.h"

class JoystickReader;
class Shaper;

// The controllers as the run reads them: each read of the reader, shaped by the profile's shaper
// where there is one (a lost controller's last frame too, which goes out only where no failsafe
// frame takes its place), else as the reader gives it; and which of the frame's channels carry
// an input: a line's where the shaper says so, the others as the reader lays them out. The
// reader and the shaper outlive it.
class ShapedSource {
 public:
  ShapedSource(JoystickReader& reader, Shaper* shaper) : reader_(reader), shaper_(shaper) {}
  ShapedSource(const ShapedSource&) = delete;
  ShapedSource& operator=(const ShapedSource&) = delete;

  Take read(ChannelFrame& frame);
  // Of the frame the latest read() gave.
  ChannelMask fed() const { return fed_; }

 private:
  JoystickReader& reader_;
  Shaper* const shaper_;  // null without a profile
  ChannelMask fed_ = kNoChannels;
};
