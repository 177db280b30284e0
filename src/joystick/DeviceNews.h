#pragma once

#include <SDL_stdinc.h>

namespace joystick_udp {

// How far a wait for a controller trusts SDL's own news of devices coming, in one small file per
// system. On Linux SDL hears of every device from udev. Windows tells of a gamepad that RawInput
// reads by a notification, which may come before the device can be opened (Wine sends it so), and
// SDL never looks again; so a wait starts SDL afresh this often, in milliseconds (0: never).
extern const Uint32 kFreshStartMs;

}  // namespace joystick_udp
