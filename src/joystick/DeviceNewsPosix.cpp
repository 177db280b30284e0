/*
 * Sets the interval to 0, so a wait never restarts SDL.
 */
#include "joystick/DeviceNews.h"

namespace joystick_udp {

const Uint32 kFreshStartMs = 0;

}  // namespace joystick_udp
