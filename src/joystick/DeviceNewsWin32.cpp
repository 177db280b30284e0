#include "joystick/DeviceNews.h"

namespace joystick_udp {

// Long enough that starting SDL afresh costs well under 1% of a core, short enough that a gamepad
// whose notification went unheard still comes within seconds.
const Uint32 kFreshStartMs = 5000;

}  // namespace joystick_udp
