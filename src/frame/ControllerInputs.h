#pragma once

#include <array>
#include <cstdint>

// What one controller gave in the latest pass, as SDL reads it, for a profile that shapes the
// frame from it: its first axes, buttons and hats, as many as the profile reads (the rest stay at
// rest). Read as a gamepad, the axes and buttons are the gamepad layout's, in its order
// (GamepadLayout.h), and there are no hats. A controller that is not open reads at rest: axes
// centred, buttons released, hats centred.
struct ControllerInputs {
  // As far as a profile reaches into one controller; a HOTAS throttle has some 40 buttons.
  static constexpr int kMostAxes = 16;
  static constexpr int kMostButtons = 128;
  static constexpr int kMostHats = 4;

  std::array<std::int16_t, kMostAxes> axes{};
  std::array<bool, kMostButtons> buttons{};
  std::array<std::uint8_t, kMostHats> hats{};  // SDL's masks (kHatUp, ...)
  // Counts the controllers opened in this place: it changes whenever one is opened, so that
  // whatever a profile latched from the one before starts afresh; and when it goes, its inputs
  // then at rest.
  std::uint32_t opened = 0;
};
