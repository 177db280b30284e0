// Preloaded into the program (LD_PRELOAD) by the end-to-end tests, the benchmarks and the demo:
// plugs SDL virtual joysticks in when the program initialises SDL, moves their controls, and
// unplugs them or injects failures as the environment asks. SDL offers no way to plug a virtual
// joystick into another process.
//
//   VJOY_DEVICES   "axes,buttons,hats,name;..."  pads to plug in, device 0 first
//   VJOY_AXES      "p0,p1,..."   positions of device 0's axes
//   VJOY_BUTTONS   "0101..."     device 0's buttons, '1' pressed
//   VJOY_PASSES    N             unplug device 0 during the Nth state refresh (0: once opened)
//   VJOY_MOVE      1             move device 0's first axis before every state refresh
//   VJOY_SWEEP     1             sweep device 0's axes slowly and press its buttons in turn
//   VJOY_FAIL      init | open   make SDL_Init or SDL_JoystickOpen fail
//   VJOY_NO_NAME   1             SDL_JoystickName gives no name
//   VJOY_LOG       path          append a line per SDL_Init call

#include <SDL.h>
#include <dlfcn.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "VirtualJoystick.h"

namespace {

template <typename Function>
Function real(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

const char* setting(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// Read once, when SDL starts: the refresh is on the program's per-pass path, and benchmarks
// time it.
struct Settings {
  std::string fail = setting("VJOY_FAIL");
  bool noName = std::strcmp(setting("VJOY_NO_NAME"), "1") == 0;
  bool move = std::strcmp(setting("VJOY_MOVE"), "1") == 0;
  bool sweep = std::strcmp(setting("VJOY_SWEEP"), "1") == 0;
  long passes =
      *setting("VJOY_PASSES") != '\0' ? std::strtol(setting("VJOY_PASSES"), nullptr, 10) : -1;
};

const Settings& settings() {
  static const Settings read;
  return read;
}

SDL_Joystick* firstPad = nullptr;  // held open so its controls can be set
long refreshes = 0;

// Each axis follows a sine of its own phase over four seconds; one button at a time is held
// for a quarter of a second.
void sweep(SDL_Joystick* pad) {
  static const auto start = std::chrono::steady_clock::now();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const int axes = SDL_JoystickNumAxes(pad);
  for (int axis = 0; axis < axes; ++axis) {
    const double phase = 2 * M_PI * (seconds / 4 + static_cast<double>(axis) / axes);
    SDL_JoystickSetVirtualAxis(pad, axis, static_cast<Sint16>(32767 * std::sin(phase)));
  }
  const int buttons = SDL_JoystickNumButtons(pad);
  const long held = buttons > 0 ? static_cast<long>(seconds * 4) % buttons : -1;
  for (int button = 0; button < buttons; ++button) {
    SDL_JoystickSetVirtualButton(pad, button, button == held ? 1 : 0);
  }
}

void unplugFirstPad() {
  if (firstPad != nullptr) {
    detachVirtualInstance(SDL_JoystickInstanceID(firstPad));
  }
}

SDL_Joystick* realJoystickOpen(int deviceIndex) {
  static const auto open = real<SDL_Joystick* (*)(int)>("SDL_JoystickOpen");
  return open(deviceIndex);
}

void plugDevices() {
  const std::string devices = setting("VJOY_DEVICES");
  static std::string names[8];
  int count = 0;
  for (std::size_t start = 0; start < devices.size() && count < 8; ++count) {
    const std::size_t end = std::min(devices.find(';', start), devices.size());
    const std::string device = devices.substr(start, end - start);
    VirtualPad pad;
    int consumed = 0;
    std::sscanf(device.c_str(), "%d,%d,%d,%n", &pad.axes, &pad.buttons, &pad.hats, &consumed);
    names[count] = device.substr(static_cast<std::size_t>(consumed));
    pad.name = names[count].c_str();
    const int index = attachVirtualPad(pad);
    if (count == 0 && index >= 0) {
      firstPad = realJoystickOpen(index);
    }
    start = end + 1;
  }
  if (firstPad == nullptr) {
    return;
  }
  const char* axes = setting("VJOY_AXES");
  for (int axis = 0; *axes != '\0'; ++axis) {
    char* next = nullptr;
    SDL_JoystickSetVirtualAxis(firstPad, axis, static_cast<Sint16>(std::strtol(axes, &next, 10)));
    axes = *next == ',' ? next + 1 : next;
  }
  const char* buttons = setting("VJOY_BUTTONS");
  for (int button = 0; buttons[button] != '\0'; ++button) {
    SDL_JoystickSetVirtualButton(firstPad, button, buttons[button] == '1' ? 1 : 0);
  }
}

}  // namespace

extern "C" {

int SDL_Init(Uint32 flags) {
  if (const char* log = std::getenv("VJOY_LOG")) {
    if (std::FILE* file = std::fopen(log, "a")) {
      std::fputs("SDL_Init\n", file);
      std::fclose(file);
    }
  }
  if (settings().fail == "init") {
    SDL_SetError("injected start-up failure");
    return -1;
  }
  const int result = real<int (*)(Uint32)>("SDL_Init")(flags);
  if (result == 0 && (flags & SDL_INIT_JOYSTICK) != 0) {
    plugDevices();
  }
  return result;
}

SDL_Joystick* SDL_JoystickOpen(int deviceIndex) {
  if (settings().fail == "open") {
    SDL_SetError("injected open failure");
    return nullptr;
  }
  SDL_Joystick* joystick = realJoystickOpen(deviceIndex);
  if (settings().passes == 0) {
    unplugFirstPad();
  }
  return joystick;
}

const char* SDL_JoystickName(SDL_Joystick* joystick) {
  if (settings().noName) {
    return nullptr;
  }
  return real<const char* (*)(SDL_Joystick*)>("SDL_JoystickName")(joystick);
}

void SDL_JoystickUpdate(void) {
  static const auto update = real<void (*)(void)>("SDL_JoystickUpdate");
  if (firstPad != nullptr && settings().sweep) {
    sweep(firstPad);
  }
  if (firstPad != nullptr && settings().move) {
    SDL_JoystickSetVirtualAxis(firstPad, 0, static_cast<Sint16>(refreshes * 331 % 65536 - 32768));
  }
  update();
  if (++refreshes == settings().passes) {
    unplugFirstPad();
  }
}

}  // extern "C"
