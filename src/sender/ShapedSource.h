#pragma once

#include "frame/ChannelFrame.h"
#include "frame/FrameSource.h"

class JoystickReader;
class Shaper;

// The controllers as the run reads them: each read of the reader, shaped by the profile's shaper
// where there is one (a lost controller's last frame too, which goes out only where no failsafe
// frame takes its place), else as the reader gives it. The reader and the shaper outlive it.
class ShapedSource {
 public:
  ShapedSource(JoystickReader& reader, Shaper* shaper) : reader_(reader), shaper_(shaper) {}
  ShapedSource(const ShapedSource&) = delete;
  ShapedSource& operator=(const ShapedSource&) = delete;

  Take read(ChannelFrame& frame);

 private:
  JoystickReader& reader_;
  Shaper* const shaper_;  // null without a profile
};
