#pragma once

#include <SDL_gamecontroller.h>

#include "joystick/ChannelFrame.h"

// Where --gamepad puts SDL's standard controls in the frame: each in SDL's own order, so channel
// i is SDL's axis i and channel 8 + i its button i. Channels 0-3 are the sticks (left X, left
// Y, right X, right Y), 4-5 the triggers, 6-7 nothing, 8-23 the buttons A, B, X, Y, Back, Guide,
// Start, left and right stick, left and right shoulder, D-pad up, down, left, right, Misc1.
inline constexpr int kGamepadAxes = SDL_CONTROLLER_AXIS_MAX;
inline constexpr int kGamepadButtons = kButtonChannels;
static_assert(SDL_CONTROLLER_AXIS_TRIGGERLEFT == 4 && kGamepadAxes == 6,
              "channels 0-5 are SDL's sticks, then its triggers");
static_assert(SDL_CONTROLLER_BUTTON_MISC1 == kGamepadButtons - 1,
              "channels 8-23 are SDL's buttons A to Misc1, in SDL's order");
