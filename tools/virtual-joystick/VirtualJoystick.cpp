#include "VirtualJoystick.h"

#include <SDL.h>

int attachVirtualPad(const VirtualPad& pad) {
  SDL_VirtualJoystickDesc desc{};
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  desc.type = SDL_JOYSTICK_TYPE_UNKNOWN;  // a game controller would rest its triggers at -32768
  desc.naxes = static_cast<Uint16>(pad.axes);
  desc.nbuttons = static_cast<Uint16>(pad.buttons);
  desc.nhats = static_cast<Uint16>(pad.hats);
  desc.name = pad.name;
  return SDL_JoystickAttachVirtualEx(&desc);
}

bool detachVirtualInstance(int instanceId) {
  for (int i = 0; i < SDL_NumJoysticks(); ++i) {
    if (SDL_JoystickGetDeviceInstanceID(i) == instanceId) {
      return SDL_JoystickDetachVirtual(i) == 0;
    }
  }
  return false;
}
