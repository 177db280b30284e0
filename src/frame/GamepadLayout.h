#pragma once

#include <array>

#include "frame/ChannelFrame.h"

// Where joystick-udp --gamepad puts SDL's standard game controller, one entry per channel in
// channel order, with the short label a receiver's display shows for it. Sticks and triggers are
// SDL's axes in SDL's order (channel i is axis i), buttons SDL's buttons in SDL's order (channel
// 8 + i is button i); the reader checks that order against SDL's own at compile time.
enum class GamepadControl { Stick, Trigger, Button, None };

struct GamepadChannel {
  GamepadControl control;
  const char* label;
};

inline constexpr std::array<GamepadChannel, kFrameChannels> kGamepadLayout{{
    {GamepadControl::Stick, "left X"},      {GamepadControl::Stick, "left Y"},
    {GamepadControl::Stick, "right X"},     {GamepadControl::Stick, "right Y"},
    {GamepadControl::Trigger, "trigger L"}, {GamepadControl::Trigger, "trigger R"},
    {GamepadControl::None, "unused"},       {GamepadControl::None, "unused"},
    {GamepadControl::Button, "A"},          {GamepadControl::Button, "B"},
    {GamepadControl::Button, "X"},          {GamepadControl::Button, "Y"},
    {GamepadControl::Button, "back"},       {GamepadControl::Button, "guide"},
    {GamepadControl::Button, "start"},      {GamepadControl::Button, "stick L"},
    {GamepadControl::Button, "stick R"},    {GamepadControl::Button, "bumper L"},
    {GamepadControl::Button, "bumper R"},   {GamepadControl::Button, "pad up"},
    {GamepadControl::Button, "pad down"},   {GamepadControl::Button, "pad left"},
    {GamepadControl::Button, "pad right"},  {GamepadControl::Button, "misc 1"},
}};
