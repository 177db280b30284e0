#pragma once

#include <array>

#include "frame/ChannelFrame.h"

namespace joystick_udp {

// Where joystick-udp --gamepad puts SDL's standard game controller, one entry per channel in
// channel order, with the short label a receiver's display shows for it and SDL's own name for it.
// Sticks and triggers are SDL's axes in SDL's order (channel i is axis i), buttons SDL's buttons in
// SDL's order (channel 8 + i is button i); the reader checks that order against SDL's own at
// compile time.
enum class GamepadControl { Stick, Trigger, Button, None };

struct GamepadChannel {
  GamepadControl control;
  const char* label;  // what a receiver's display shows
  const char* name;   // SDL's name for the control, as mappings and profiles write it; or null
};

inline constexpr std::array<GamepadChannel, kFrameChannels> kGamepadLayout{{
    {GamepadControl::Stick, "left X", "leftx"},
    {GamepadControl::Stick, "left Y", "lefty"},
    {GamepadControl::Stick, "right X", "rightx"},
    {GamepadControl::Stick, "right Y", "righty"},
    {GamepadControl::Trigger, "trigger L", "lefttrigger"},
    {GamepadControl::Trigger, "trigger R", "righttrigger"},
    {GamepadControl::None, "unused", nullptr},
    {GamepadControl::None, "unused", nullptr},
    {GamepadControl::Button, "A", "a"},
    {GamepadControl::Button, "B", "b"},
    {GamepadControl::Button, "X", "x"},
    {GamepadControl::Button, "Y", "y"},
    {GamepadControl::Button, "back", "back"},
    {GamepadControl::Button, "guide", "guide"},
    {GamepadControl::Button, "start", "start"},
    {GamepadControl::Button, "stick L", "leftstick"},
    {GamepadControl::Button, "stick R", "rightstick"},
    {GamepadControl::Button, "bumper L", "leftshoulder"},
    {GamepadControl::Button, "bumper R", "rightshoulder"},
    {GamepadControl::Button, "pad up", "dpup"},
    {GamepadControl::Button, "pad down", "dpdown"},
    {GamepadControl::Button, "pad left", "dpleft"},
    {GamepadControl::Button, "pad right", "dpright"},
    {GamepadControl::Button, "misc 1", "misc1"},
}};

}  // namespace joystick_udp
