#pragma once

#include <array>
#include <cstdint>

#include "frame/ChannelFrame.h"

namespace joystick_udp {

// What one controller gave in the latest pass, as SDL reads it: its first axes, buttons and hats,
// as many as the frame's layout and a profile read (the rest stay at rest), and which of them the
// controller has. Read as a gamepad, the axes and buttons are the gamepad layout's, in its order
// (GamepadLayout.h), and there are no hats. A controller that is not open reads at rest (axes
// centred, buttons released, hats centred) and has no input.
struct ControllerInputs {
  // As far as a profile reaches into one controller; a HOTAS throttle has some 40 buttons.
  static constexpr int kMostAxes = 16;
  static constexpr int kMostButtons = 128;
  static constexpr int kMostHats = 4;

  std::array<std::int16_t, kMostAxes> axes{};
  std::array<bool, kMostButtons> buttons{};
  std::array<std::uint8_t, kMostHats> hats{};  // SDL's masks (kHatUp, ...)

  // What the controller has, set as it is opened: as a joystick its first axisCount axes,
  // buttonCount buttons and hatCount hats, as SDL counts them; as a gamepad (gamepad) the
  // layout's channels that its mapping has (mapped), and no hats. None while it is not open.
  bool gamepad = false;
  int axisCount = 0;
  int buttonCount = 0;
  int hatCount = 0;
  ChannelMask mapped = kNoChannels;

  // Counts the controllers opened in this place: it changes whenever one is opened, and when
  // one goes, so that what a profile moves over time (an accumulator) and the presses it waits
  // for start afresh.
  std::uint32_t opened = 0;
  // Changes whenever a controller other than the last one is opened in this place, so that what
  // a profile latched (a switch's position, a toggle) starts afresh for a new controller, and is
  // kept for the same one plugged in again.
  std::uint32_t device = 0;
};

}  // namespace joystick_udp
