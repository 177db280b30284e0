/*
 * Attaches and detaches SDL virtual joysticks: attaching gives a device index, while detaching
 * takes an instance id, which stays the same when indices shift.
 */
#include "VirtualJoystick.h"

#include <SDL.h>

int attachVirtualPad(const VirtualPad& pad) {
  SDL_VirtualJoystickDesc desc{};
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  // A game controller rests its triggers at -32768, so only a pad asked for is one.
  desc.type = pad.gamepad ? SDL_JOYSTICK_TYPE_GAMECONTROLLER : SDL_JOYSTICK_TYPE_UNKNOWN;
  if (pad.gamepad) {
    // One bit per button, lowest first: 4 buttons give 15. Shifting a 32-bit value by 32 is
    // undefined, hence the separate case.
    desc.button_mask = pad.buttons >= 32 ? ~0u : (1u << pad.buttons) - 1;
    desc.axis_mask = pad.axes >= 32 ? ~0u : (1u << pad.axes) - 1;
  }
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
