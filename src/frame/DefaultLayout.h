#pragma once

#include "frame/ChannelFrame.h"
#include "frame/ControllerInputs.h"

namespace joystick_udp {

// The frame of a controller as it comes, without a profile line: channel i its axis i (of 8),
// channel 8 + i its button i (of 16); with hats (--hats) each hat in the two axis channels after
// the last axis, as long as they are free (hatChannel()): left 1000 .. right 2000, then up 1000 ..
// down 2000. Read as a gamepad, the gamepad layout's channels (GamepadLayout.h) that its mapping
// has. Every other channel reads 1500. Fills frame (kFrameChannels, its storage reused after the
// first) and returns the channels that carry an input: none for a controller that is not open.
ChannelMask layOut(const ControllerInputs& inputs, bool hats, ChannelFrame& frame);

// The first of the two axis channels that a controller's hat fills with --hats, the controller
// having axes axes; -1 where they are not both free (hatHasOneChannel() tells whether one is).
int hatChannel(int axes, int hat);
bool hatHasOneChannel(int axes, int hat);

}  // namespace joystick_udp
