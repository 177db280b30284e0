// Preloaded into the program (LD_PRELOAD) by the end-to-end tests, the benchmarks and the demo:
// plugs SDL virtual joysticks in when the program initialises SDL, moves their controls, and
// unplugs them, plugs them in again or injects failures as the environment asks. A pad plugged
// in when SDL quits comes back as a new device when SDL starts again, as a controller does when
// the program starts SDL afresh on Windows. SDL offers no way to plug a virtual joystick into
// another process; a test may also link this library to the same end.
//
//   VJOY_DEVICES    "axes,buttons,hats,name;..."  pads, device 0 first, plugged in in that order
//   VJOY_UNPLUGGED  "d,..."       devices not plugged in when SDL starts (VJOY_EVENTS may)
//   VJOY_EVENTS     "N:plug:d,N:unplug:d,..."  plug device d in or unplug it during the Nth
//                                 state refresh, counted from 1 like VJOY_PASSES; "@T:plug:d"
//                                 T milliseconds after SDL started, from a thread of its own
//   VJOY_CHANGE_EVERY  T          press or release device 0's button 0 at every multiple of T
//                                 microseconds of the system clock, from a thread of its own,
//                                 so that a receiver knows when each change happened
//   VJOY_AXES       "p0,p1,..."   positions of device 0's axes, whenever it is plugged in
//   VJOY_BUTTONS    "0101..."     device 0's buttons, '1' pressed
//   VJOY_HATS       "m0,m1,..."   device 0's hats, each an SDL_HAT_* mask (1 up, 2 right, ...)
//   VJOY_HAT_AT     "N:m,..."     set device 0's hat 0 to mask m during the Nth state refresh
//   VJOY_SET        "N:d:axisI=p,N:d:buttonI=0|1,N:d:hatI=m,..."  set a control of device d
//                                 during the Nth state refresh (read by the next), or with N 0
//                                 whenever d is plugged in
//   VJOY_PASSES     N             unplug device 0 during the Nth state refresh (0: once opened)
//   VJOY_MOVE       1             move device 0's first axis before every state refresh
//   VJOY_SWEEP      1             sweep device 0's axes slowly and press its buttons in turn
//   VJOY_FAIL       init | open   make SDL_Init or SDL_JoystickOpen fail
//   VJOY_FAIL_OPENS N             make the program's first N SDL_JoystickOpen calls fail
//   VJOY_NO_NAME    1             SDL_JoystickName gives no name
//   VJOY_GAMEPAD    1             every pad is a game controller, with SDL's mapping for it
//   VJOY_GAMEPADS   "d,..."       these pads are game controllers
//   VJOY_LOG        path          append a line per SDL_Init call, and "plug d <ns>" with the
//                                 system clock's time whenever device d is plugged in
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
#include <mutex>
#include <string>
#include <thread>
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

long readCount(const char* name) {
  const std::string text = setting(name);
  long count = 0;
  if (!text.empty() && !wholeNumber(text, 0, 1L << 40, count)) {
    badSetting(name, text, "a whole number from 0 up");
  }
  return count;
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
  long failOpens = readCount("VJOY_FAIL_OPENS");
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

// A pad of VJOY_DEVICES, and SDL's handle for it while it is plugged in, held open so that its
// controls can be set.
struct Device {
  VirtualPad pad;
  SDL_Joystick* plugged = nullptr;
};
// Filled when SDL starts; the names live in a deque, which never moves them, as SDL keeps the
// pointers.
std::vector<Device> devices;
std::deque<std::string> names;
std::vector<std::size_t> pluggedAtQuit;  // plugged in again when SDL starts again

struct Event {
  long refresh;  // or, with timed, milliseconds after SDL started
  bool timed;
  bool plug;  // else unplug
  std::size_t device;
};
std::vector<Event> events;

SDL_Joystick* firstPad = nullptr;  // device 0 while it is plugged in
long refreshes = 0;
// The devices and firstPad, for the timing thread and the program's own calls into SDL.
std::mutex devicesLock;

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

void note(const std::string& line) {
  if (const char* path = std::getenv("VJOY_LOG")) {
    if (std::FILE* file = std::fopen(path, "a")) {
      std::fputs((line + "\n").c_str(), file);
      std::fclose(file);
    }
  }
}

// Device 0's controls as VJOY_AXES, VJOY_BUTTONS and VJOY_HATS hold them.
void setControls(SDL_Joystick* pad) {
  const std::string axes = setting("VJOY_AXES");
  const std::string buttons = setting("VJOY_BUTTONS");
  const std::string hats = setting("VJOY_HATS");
  const std::vector<std::string> masks = split(hats, ',');
  if (masks.size() > static_cast<std::size_t>(SDL_JoystickNumHats(pad))) {
    badSetting("VJOY_HATS", hats, "one mask for each of device 0's hats at most");
  }
  for (std::size_t hat = 0; hat < masks.size(); ++hat) {
    long mask = 0;
    if (!wholeNumber(masks[hat], 0, 15, mask)) {
      badSetting("VJOY_HATS", hats, "a list of SDL_HAT_* masks 0..15 split by commas");
    }
    SDL_JoystickSetVirtualHat(pad, static_cast<int>(hat), static_cast<Uint8>(mask));
  }
  const std::vector<std::string> positions = split(axes, ',');
  if (positions.size() > static_cast<std::size_t>(SDL_JoystickNumAxes(pad))) {
    badSetting("VJOY_AXES", axes, "one position for each of device 0's axes at most");
  }
  for (std::size_t axis = 0; axis < positions.size(); ++axis) {
    long position = 0;
    if (!wholeNumber(positions[axis], -32768, 32767, position)) {
      badSetting("VJOY_AXES", axes, "a list of positions -32768..32767 split by commas");
    }
    SDL_JoystickSetVirtualAxis(pad, static_cast<int>(axis), static_cast<Sint16>(position));
  }
  if (buttons.find_first_not_of("01") != std::string::npos ||
      buttons.size() > static_cast<std::size_t>(SDL_JoystickNumButtons(pad))) {
    badSetting("VJOY_BUTTONS", buttons, "one 0 or 1 for each of device 0's buttons at most");
  }
  for (std::size_t button = 0; button < buttons.size(); ++button) {
    SDL_JoystickSetVirtualButton(pad, static_cast<int>(button), buttons[button] == '1');
  }
}

// A control of a device set at a refresh, or at each plug, from VJOY_SET.
struct SetEvent {
  long refresh;  // 0: whenever the device is plugged in
  std::size_t device;
  char kind;  // 'a'xis, 'b'utton or 'h'at
  int index;
  long value;
};
std::vector<SetEvent> setEvents;

void apply(const SetEvent& event, SDL_Joystick* pad) {
  if (event.kind == 'a') {
    SDL_JoystickSetVirtualAxis(pad, event.index, static_cast<Sint16>(event.value));
  } else if (event.kind == 'b') {
    SDL_JoystickSetVirtualButton(pad, event.index, static_cast<Uint8>(event.value));
  } else {
    SDL_JoystickSetVirtualHat(pad, event.index, static_cast<Uint8>(event.value));
  }
}

void plug(std::size_t number) {
  Device& device = devices[number];
  if (device.plugged != nullptr) {
    return;
  }
  const int index = attachVirtualPad(device.pad);
  if (index < 0) {
    std::fprintf(stderr, "virtual joystick: cannot attach device %zu: %s\n", number,
                 SDL_GetError());
    std::_Exit(2);
  }
  device.plugged = realJoystickOpen(index);
  if (number == 0) {
    firstPad = device.plugged;
    setControls(firstPad);
  }
  for (const SetEvent& event : setEvents) {
    if (event.refresh == 0 && event.device == number) {
      apply(event, device.plugged);
    }
  }
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  note("plug " + std::to_string(number) + " " +
       std::to_string(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
}

void unplug(std::size_t number) {
  Device& device = devices[number];
  if (device.plugged == nullptr) {
    return;
  }
  detachVirtualInstance(SDL_JoystickInstanceID(device.plugged));
  SDL_JoystickClose(device.plugged);
  device.plugged = nullptr;
  if (number == 0) {
    firstPad = nullptr;
  }
}

// The device numbers a setting lists, each below count.
std::vector<std::size_t> deviceList(const char* name, std::size_t count) {
  std::vector<std::size_t> numbers;
  for (const std::string& part : split(setting(name), ',')) {
    long number = 0;
    if (!wholeNumber(part, 0, static_cast<long>(count) - 1, number)) {
      badSetting(name, setting(name), "a list of device numbers of VJOY_DEVICES");
    }
    numbers.push_back(static_cast<std::size_t>(number));
  }
  return numbers;
}

void readEvents(std::size_t count) {
  constexpr const char* kEventForm =
      "a list of N:plug:d, N:unplug:d or @T:plug:d..., N from 1, T in ms, d a device";
  for (const std::string& text : split(setting("VJOY_EVENTS"), ',')) {
    const std::vector<std::string> fields = split(text, ':');
    const bool timed = !text.empty() && text[0] == '@';
    long when = 0;
    long device = 0;
    if (fields.size() != 3 || (fields[1] != "plug" && fields[1] != "unplug") ||
        !wholeNumber(timed ? fields[0].substr(1) : fields[0], timed ? 0 : 1, 1L << 40, when) ||
        !wholeNumber(fields[2], 0, static_cast<long>(count) - 1, device)) {
      badSetting("VJOY_EVENTS", setting("VJOY_EVENTS"), kEventForm);
    }
    events.push_back({when, timed, fields[1] == "plug", static_cast<std::size_t>(device)});
  }
}

// Device 0's hat 0 at given refreshes, from VJOY_HAT_AT.
struct HatEvent {
  long refresh;
  Uint8 mask;
};
std::vector<HatEvent> hatEvents;

void readHatEvents() {
  for (const std::string& text : split(setting("VJOY_HAT_AT"), ',')) {
    const std::vector<std::string> fields = split(text, ':');
    long refresh = 0;
    long mask = 0;
    if (fields.size() != 2 || !wholeNumber(fields[0], 1, 1L << 40, refresh) ||
        !wholeNumber(fields[1], 0, 15, mask)) {
      badSetting("VJOY_HAT_AT", setting("VJOY_HAT_AT"), "a list of N:mask, N from 1, mask 0..15");
    }
    hatEvents.push_back({refresh, static_cast<Uint8>(mask)});
  }
}

void readSetEvents(std::size_t count) {
  constexpr const char* kSetForm =
      "a list of N:d:axisI=p, N:d:buttonI=0|1 or N:d:hatI=m, N from 0, d a device of VJOY_DEVICES "
      "and the control one it has";
  for (const std::string& text : split(setting("VJOY_SET"), ',')) {
    const std::vector<std::string> fields = split(text, ':');
    long refresh = 0;
    long device = 0;
    if (fields.size() != 3 || !wholeNumber(fields[0], 0, 1L << 40, refresh) ||
        !wholeNumber(fields[1], 0, static_cast<long>(count) - 1, device)) {
      badSetting("VJOY_SET", setting("VJOY_SET"), kSetForm);
    }
    const std::string& control = fields[2];
    const std::size_t equals = control.find('=');
    const VirtualPad& pad = devices[static_cast<std::size_t>(device)].pad;
    static const struct {
      const char* prefix;
      char kind;
      long lowest;
      long highest;
    } kControls[] = {{"axis", 'a', -32768, 32767}, {"button", 'b', 0, 1}, {"hat", 'h', 0, 15}};
    bool read = false;
    for (const auto& kind : kControls) {
      const std::size_t length = std::strlen(kind.prefix);
      const int has = kind.kind == 'a' ? pad.axes : kind.kind == 'b' ? pad.buttons : pad.hats;
      long index = 0;
      long value = 0;
      if (equals != std::string::npos && control.compare(0, length, kind.prefix) == 0 &&
          wholeNumber(control.substr(length, equals - length), 0, has - 1, index) &&
          wholeNumber(control.substr(equals + 1), kind.lowest, kind.highest, value)) {
        setEvents.push_back(
            {refresh, static_cast<std::size_t>(device), kind.kind, static_cast<int>(index), value});
        read = true;
      }
    }
    if (!read) {
      badSetting("VJOY_SET", setting("VJOY_SET"), kSetForm);
    }
  }
}

void plugDevices() {
  constexpr const char* kDeviceForm = "axes,buttons,hats,name with small whole numbers";
  const std::vector<std::string> described = split(setting("VJOY_DEVICES"), ';');
  for (const std::string& description : described) {
    const std::vector<std::string> fields = split(description, ',');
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
    names.push_back(description.substr(nameStart));
    Device device;
    device.pad.axes = static_cast<int>(counts[0]);
    device.pad.buttons = static_cast<int>(counts[1]);
    device.pad.hats = static_cast<int>(counts[2]);
    device.pad.name = names.back().c_str();
    device.pad.gamepad = settings().gamepad;
    devices.push_back(device);
  }
  for (const std::size_t number : deviceList("VJOY_GAMEPADS", devices.size())) {
    devices[number].pad.gamepad = true;
  }
  if (devices.empty() && (*setting("VJOY_AXES") != '\0' || *setting("VJOY_BUTTONS") != '\0')) {
    badSetting("VJOY_AXES", setting("VJOY_AXES"), "usable without VJOY_DEVICES");
  }
  readEvents(devices.size());
  readHatEvents();
  readSetEvents(devices.size());
  const std::vector<std::size_t> later = deviceList("VJOY_UNPLUGGED", devices.size());
  for (std::size_t number = 0; number < devices.size(); ++number) {
    if (std::find(later.begin(), later.end(), number) == later.end()) {
      plug(number);
    }
  }
}

// The timed events and changes, each at its moment: the thread sleeps until the next one.
void keepTime(std::chrono::steady_clock::time_point started, long changeEvery) {
  using std::chrono::microseconds;
  using std::chrono::milliseconds;
  std::vector<Event> timed;
  for (const Event& event : events) {
    if (event.timed) {
      timed.push_back(event);
    }
  }
  std::sort(timed.begin(), timed.end(),
            [](const Event& a, const Event& b) { return a.refresh < b.refresh; });
  std::size_t next = 0;
  bool pressed = false;
  for (;;) {
    auto change = std::chrono::system_clock::time_point::max();
    if (changeEvery > 0) {
      const auto now = std::chrono::system_clock::now().time_since_epoch();
      const long long done = std::chrono::duration_cast<microseconds>(now).count() / changeEvery;
      change = std::chrono::system_clock::time_point(microseconds((done + 1) * changeEvery));
    }
    const auto event = next < timed.size() ? started + milliseconds(timed[next].refresh)
                                           : std::chrono::steady_clock::time_point::max();
    if (changeEvery <= 0 && next == timed.size()) {
      return;
    }
    // The nearer of the two, each waited for on its own clock.
    const auto untilChange = change == std::chrono::system_clock::time_point::max()
                                 ? std::chrono::hours(24)
                                 : change - std::chrono::system_clock::now();
    const auto untilEvent = event == std::chrono::steady_clock::time_point::max()
                                ? std::chrono::hours(24)
                                : event - std::chrono::steady_clock::now();
    if (untilEvent <= untilChange) {
      std::this_thread::sleep_until(event);
      std::lock_guard<std::mutex> lock(devicesLock);
      timed[next].plug ? plug(timed[next].device) : unplug(timed[next].device);
      ++next;
    } else {
      std::this_thread::sleep_until(change);
      std::lock_guard<std::mutex> lock(devicesLock);
      pressed = !pressed;
      if (firstPad != nullptr) {
        SDL_JoystickSetVirtualButton(firstPad, 0, pressed ? 1 : 0);
      }
    }
  }
}

void startKeepingTime() {
  const std::string every = setting("VJOY_CHANGE_EVERY");
  long changeEvery = 0;
  if (!every.empty() && !wholeNumber(every, 1, 1L << 30, changeEvery)) {
    badSetting("VJOY_CHANGE_EVERY", every, "a whole number of microseconds from 1 up");
  }
  const bool timedEvents =
      std::any_of(events.begin(), events.end(), [](const Event& event) { return event.timed; });
  if (changeEvery > 0 || timedEvents) {
    std::thread(keepTime, std::chrono::steady_clock::now(), changeEvery).detach();
  }
}

}  // namespace

extern "C" {

int SDL_Init(Uint32 flags) {
  note("SDL_Init");
  if (settings().fail == "init") {
    SDL_SetError("injected start-up failure");
    return -1;
  }
  const int result = real<int (*)(Uint32)>("SDL_Init")(flags);
  // The program may start SDL again, while it waits for a controller: the pads are made once,
  // and those plugged in when SDL quit come back, as new devices.
  static bool plugged = false;
  if (result == 0 && (flags & (SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER)) != 0) {
    std::lock_guard<std::mutex> lock(devicesLock);
    if (!plugged) {
      plugged = true;
      plugDevices();
      startKeepingTime();
    }
    for (const std::size_t number : pluggedAtQuit) {
      plug(number);
    }
    pluggedAtQuit.clear();
  }
  return result;
}

void SDL_Quit(void) {
  {
    // SDL's quitting takes every virtual pad with it.
    std::lock_guard<std::mutex> lock(devicesLock);
    for (std::size_t number = 0; number < devices.size(); ++number) {
      if (devices[number].plugged != nullptr) {
        pluggedAtQuit.push_back(number);
        devices[number].plugged = nullptr;
      }
    }
    firstPad = nullptr;
  }
  real<void (*)(void)>("SDL_Quit")();
}

SDL_Joystick* SDL_JoystickOpen(int deviceIndex) {
  static long opens = 0;
  if (settings().fail == "open" || ++opens <= settings().failOpens) {
    SDL_SetError("injected open failure");
    return nullptr;
  }
  SDL_Joystick* joystick = realJoystickOpen(deviceIndex);
  std::lock_guard<std::mutex> lock(devicesLock);
  if (settings().passes == 0 && !devices.empty()) {
    unplug(0);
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
  std::lock_guard<std::mutex> lock(devicesLock);
  if (firstPad != nullptr && settings().sweep) {
    sweep(firstPad);
  }
  if (firstPad != nullptr && settings().move) {
    SDL_JoystickSetVirtualAxis(firstPad, 0, static_cast<Sint16>(refreshes * 331 % 65536 - 32768));
  }
  update();
  ++refreshes;
  if (refreshes == settings().passes && !devices.empty()) {
    unplug(0);
  }
  for (const Event& event : events) {
    if (!event.timed && event.refresh == refreshes) {
      event.plug ? plug(event.device) : unplug(event.device);
    }
  }
  // Set after the refresh, as a change between two passes is, so the next refresh reads it.
  for (const HatEvent& event : hatEvents) {
    if (event.refresh == refreshes && firstPad != nullptr) {
      SDL_JoystickSetVirtualHat(firstPad, 0, event.mask);
    }
  }
  for (const SetEvent& event : setEvents) {
    if (event.refresh == refreshes && devices[event.device].plugged != nullptr) {
      apply(event, devices[event.device].plugged);
    }
  }
}

}  // extern "C"
