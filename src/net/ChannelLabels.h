#pragma once

#include <array>

#include "joystick/ChannelFrame.h"

// What each channel carries in the sender's gamepad layout (joystick-udp --gamepad), as short
// labels for a receiver's display: sticks, triggers, two unused channels, then SDL's buttons.
inline constexpr std::array<const char*, kFrameChannels> kGamepadLabels = {
    "left X",  "left Y",   "right X",  "right Y", "trigger L", "trigger R", "unused",    "unused",
    "A",       "B",        "X",        "Y",       "back",      "guide",     "start",     "stick L",
    "stick R", "bumper L", "bumper R", "pad up",  "pad down",  "pad left",  "pad right", "misc 1"};
