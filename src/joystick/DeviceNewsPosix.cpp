#include "joystick/DeviceNews.h"

const Uint32 kFreshStartMs = 0;
