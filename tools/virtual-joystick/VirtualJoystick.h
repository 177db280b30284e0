#pragma once

// A device made by SDL's own virtual joystick driver. The joystick subsystem must be running.
struct VirtualPad {
  int axes = 0;
  int buttons = 0;
  int hats = 0;
  const char* name = "Virtual Pad";
  // A game controller: SDL gives it a mapping of its own, its axes and buttons in SDL's
  // standard order (sticks, then triggers; A, B, X, Y, ...).
  bool gamepad = false;
};

// Attaches the pad; its device index, or -1 with SDL's error set.
int attachVirtualPad(const VirtualPad& pad);

// Unplugs the virtual device with this instance id; false if there is none.
bool detachVirtualInstance(int instanceId);
