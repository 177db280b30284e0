#pragma once

#include <SDL_gamecontroller.h>

#include <array>

#include "joystick/ChannelFrame.h"

// Where --gamepad puts SDL's standard controls in the frame: channels 0-3 the sticks, 4-5 the
// triggers, 6-7 nothing, 8-23 the buttons in SDL's own order (A, B, X, Y, Back, Guide, Start,
// left and right stick, left and right shoulder, D-pad up, down, left, right, Misc1).
inline constexpr std::array<SDL_GameControllerAxis, 4> kGamepadSticks = {
    SDL_CONTROLLER_AXIS_LEFTX, SDL_CONTROLLER_AXIS_LEFTY, SDL_CONTROLLER_AXIS_RIGHTX,
    SDL_CONTROLLER_AXIS_RIGHTY};
inline constexpr std::array<SDL_GameControllerAxis, 2> kGamepadTriggers = {
    SDL_CONTROLLER_AXIS_TRIGGERLEFT, SDL_CONTROLLER_AXIS_TRIGGERRIGHT};
inline constexpr int kFirstTriggerChannel = 4;
inline constexpr int kGamepadButtons = kButtonChannels;
static_assert(SDL_CONTROLLER_BUTTON_MISC1 == kGamepadButtons - 1,
              "channels 8-23 are SDL's buttons A to Misc1, in SDL's order");
