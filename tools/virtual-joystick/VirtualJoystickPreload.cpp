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
//   VJOY_GAMEPAD   1             every pad is a game controller, with SDL's mapping for it
//   VJOY_LOG       path          append a line per SDL_Init call
//
// A setting that is not of its form ends the process with status 2 and a line saying why.

#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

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

// A setting the tests got wrong must not pass for another one: the process ends, saying which.
[[noreturn]] void badSetting(const char* name, const std::string& value, const char* wanted) {
  std::fprintf(stderr, "virtual joystick: %s='%s' is not %s\n", name, value.c_str(), wanted);
  std::fflush(stderr);
  std::_Exit(2);
}

// A whole decimal number within [lowest, highest], or false.
bool wholeNumber(const std::string& text, long lowest, long highest, long& value) {
  if (text.empty() || text.find_first_not_of("-0123456789") != std::string::npos) {
    return false;
  }
  char* end = nullptr;
  errno = 0;
  value = std::strtol(text.c_str(), &end, 10);
  return errno == 0 && *end == '\0' && value >= lowest && value <= highest;
}

long readPasses() {
  const std::string text = setting("VJOY_PASSES");
  long passes = -1;
  if (!text.empty() && !wholeNumber(text, -1, 1L << 40, passes)) {
    badSetting("VJOY_PASSES", text, "a whole number from -1 up");
  }
  return passes;
}

// Read once, when SDL starts: the refresh is on the program's per-pass path, and benchmarks
// time it.
struct Settings {
  std::string fail = setting("VJOY_FAIL");
  bool noName = std::strcmp(setting("VJOY_NO_NAME"), "1") == 0;
  bool move = std::strcmp(setting("VJOY_MOVE"), "1") == 0;
  bool sweep = std::strcmp(setting("VJOY_SWEEP"), "1") == 0;
  bool gamepad = std::strcmp(setting("VJOY_GAMEPAD"), "1") == 0;
  long passes = readPasses();
};

const Settings& settings() {
  static const Settings read = [] {
    Settings checked;
    if (checked.fail != "" && checked.fail != "init" && checked.fail != "open") {
      badSetting("VJOY_FAIL", checked.fail, "init or open");
    }
    return checked;
  }();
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

// Splits text at each separator; an empty text has no parts.
std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  for (std::size_t start = 0; start <= text.size() && !text.empty();) {
    const std::size_t end = std::min(text.find(separator, start), text.size());
    parts.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

void plugDevices() {
  static std::deque<std::string> names;  // SDL keeps the pointers; a deque never moves them
  constexpr const char* kDeviceForm = "axes,buttons,hats,name with small whole numbers";
  const std::vector<std::string> devices = split(setting("VJOY_DEVICES"), ';');
  for (std::size_t count = 0; count < devices.size(); ++count) {
    const std::vector<std::string> fields = split(devices[count], ',');
    if (fields.size() < 4) {
      badSetting("VJOY_DEVICES", setting("VJOY_DEVICES"), kDeviceForm);
    }
    long counts[3] = {};
    for (int i = 0; i < 3; ++i) {
      if (!wholeNumber(fields[static_cast<std::size_t>(i)], 0, 255, counts[i])) {
        badSetting("VJOY_DEVICES", setting("VJOY_DEVICES"), kDeviceForm);
      }
    }
    // The name is the rest, commas and all.
    const std::size_t nameStart = fields[0].size() + fields[1].size() + fields[2].size() + 3;
    names.push_back(devices[count].substr(nameStart));
    VirtualPad pad;
    pad.axes = static_cast<int>(counts[0]);
    pad.buttons = static_cast<int>(counts[1]);
    pad.hats = static_cast<int>(counts[2]);
    pad.name = names.back().c_str();
    pad.gamepad = settings().gamepad;
    const int index = attachVirtualPad(pad);
    if (index < 0) {
      std::fprintf(stderr, "virtual joystick: cannot attach '%s': %s\n", devices[count].c_str(),
                   SDL_GetError());
      std::_Exit(2);
    }
    if (count == 0) {
      firstPad = realJoystickOpen(index);
    }
  }
  const std::string axes = setting("VJOY_AXES");
  const std::string buttons = setting("VJOY_BUTTONS");
  if (firstPad == nullptr) {
    if (!axes.empty() || !buttons.empty()) {
      badSetting("VJOY_AXES", axes, "usable without VJOY_DEVICES");
    }
    return;
  }
  const std::vector<std::string> positions = split(axes, ',');
  if (positions.size() > static_cast<std::size_t>(SDL_JoystickNumAxes(firstPad))) {
    badSetting("VJOY_AXES", axes, "one position for each of device 0's axes at most");
  }
  for (std::size_t axis = 0; axis < positions.size(); ++axis) {
    long position = 0;
    if (!wholeNumber(positions[axis], -32768, 32767, position)) {
      badSetting("VJOY_AXES", axes, "a list of positions -32768..32767 split by commas");
    }
    SDL_JoystickSetVirtualAxis(firstPad, static_cast<int>(axis), static_cast<Sint16>(position));
  }
  if (buttons.find_first_not_of("01") != std::string::npos ||
      buttons.size() > static_cast<std::size_t>(SDL_JoystickNumButtons(firstPad))) {
    badSetting("VJOY_BUTTONS", buttons, "one 0 or 1 for each of device 0's buttons at most");
  }
  for (std::size_t button = 0; button < buttons.size(); ++button) {
    SDL_JoystickSetVirtualButton(firstPad, static_cast<int>(button), buttons[button] == '1');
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
  if (result == 0 && (flags & (SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER)) != 0) {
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
