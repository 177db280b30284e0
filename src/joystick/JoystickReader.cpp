#include "joystick/JoystickReader.h"

#include <SDL.h>

#include <algorithm>

#include "console/Console.h"
#include "frame/GamepadLayout.h"
#include "joystick/DeviceChoice.h"
#include "joystick/GamepadMappings.h"

namespace {
// What the "Opened joystick" line shows for a device that SDL gives no name.
constexpr const char* kUnnamedJoystick = "(no name)";

// The GUID of the controller at an index, as SDL writes it: 32 hex digits.
struct Guid {
  explicit Guid(int index) {
    SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(index), text, sizeof text);
  }
  char text[33];
};

// The layout's channels are SDL's axes and buttons in SDL's own order.
constexpr SDL_GameControllerAxis gamepadAxis(int channel) {
  return static_cast<SDL_GameControllerAxis>(channel);
}
constexpr SDL_GameControllerButton gamepadButton(int channel) {
  return static_cast<SDL_GameControllerButton>(channel - kAxisChannels);
}

constexpr bool sameLabel(const char* a, const char* b) {
  for (; *a != '\0' && *a == *b; ++a, ++b) {
  }
  return *a == *b;
}

// Whether SDL's control and the layout's channel for it are the same thing.
constexpr bool is(SDL_GameControllerAxis axis, GamepadControl control, const char* label) {
  const GamepadChannel& channel = kGamepadLayout[static_cast<std::size_t>(axis)];
  return channel.control == control && sameLabel(channel.label, label);
}
constexpr bool is(SDL_GameControllerButton button, const char* label) {
  const GamepadChannel& channel = kGamepadLayout[static_cast<std::size_t>(button + kAxisChannels)];
  return channel.control == GamepadControl::Button && sameLabel(channel.label, label);
}

static_assert(SDL_CONTROLLER_AXIS_MAX <= kAxisChannels &&
                  is(SDL_CONTROLLER_AXIS_LEFTX, GamepadControl::Stick, "left X") &&
                  is(SDL_CONTROLLER_AXIS_LEFTY, GamepadControl::Stick, "left Y") &&
                  is(SDL_CONTROLLER_AXIS_RIGHTX, GamepadControl::Stick, "right X") &&
                  is(SDL_CONTROLLER_AXIS_RIGHTY, GamepadControl::Stick, "right Y") &&
                  is(SDL_CONTROLLER_AXIS_TRIGGERLEFT, GamepadControl::Trigger, "trigger L") &&
                  is(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, GamepadControl::Trigger, "trigger R"),
              "the layout's axis channels are SDL's axes, in SDL's order");
static_assert(is(SDL_CONTROLLER_BUTTON_A, "A") && is(SDL_CONTROLLER_BUTTON_B, "B") &&
                  is(SDL_CONTROLLER_BUTTON_X, "X") && is(SDL_CONTROLLER_BUTTON_Y, "Y") &&
                  is(SDL_CONTROLLER_BUTTON_BACK, "back") &&
                  is(SDL_CONTROLLER_BUTTON_GUIDE, "guide") &&
                  is(SDL_CONTROLLER_BUTTON_START, "start") &&
                  is(SDL_CONTROLLER_BUTTON_LEFTSTICK, "stick L") &&
                  is(SDL_CONTROLLER_BUTTON_RIGHTSTICK, "stick R") &&
                  is(SDL_CONTROLLER_BUTTON_LEFTSHOULDER, "bumper L") &&
                  is(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, "bumper R") &&
                  is(SDL_CONTROLLER_BUTTON_DPAD_UP, "pad up") &&
                  is(SDL_CONTROLLER_BUTTON_DPAD_DOWN, "pad down") &&
                  is(SDL_CONTROLLER_BUTTON_DPAD_LEFT, "pad left") &&
                  is(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, "pad right") &&
                  is(SDL_CONTROLLER_BUTTON_MISC1, "misc 1") &&
                  SDL_CONTROLLER_BUTTON_MISC1 + 1 == kButtonChannels,
              "the layout's button channels are SDL's buttons A to Misc1, in SDL's order");
static_assert(kHatUp == SDL_HAT_UP && kHatRight == SDL_HAT_RIGHT && kHatDown == SDL_HAT_DOWN &&
                  kHatLeft == SDL_HAT_LEFT,
              "a hat's position is SDL's mask");
}  // namespace

JoystickReader::~JoystickReader() {
  close();
  SDL_Quit();
}

bool JoystickReader::start(const JoystickChoice& choice) {
  choice_ = choice;
  running_ = startSdl(true);
  return running_;
}

bool JoystickReader::startSdl(bool tell) {
  const JoystickChoice& choice = choice_;
  // Initialising joysticks starts SDL's event subsystem, whose default signal handlers turn
  // Ctrl+C and SIGTERM into quit events; this program reads no events, so they must stay
  // the system's own.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // Windows' joystick drivers learn of input and of devices coming and going through window
  // messages, which this program never pumps; with this SDL handles them on a thread of its
  // own. Other systems' drivers do not read it.
  SDL_SetHint(SDL_HINT_JOYSTICK_THREAD, "1");
  // The gamepad layer and its mapping database only when asked for, so a plain run starts
  // exactly what it always did.
  const bool gamepads = choice.gamepad || choice.mappings != nullptr;
  if (SDL_Init(gamepads ? SDL_INIT_GAMECONTROLLER : SDL_INIT_JOYSTICK) < 0) {
    if (tell) {
      printLine(ConsoleStream::Error, "SDL initialization failed: %s", SDL_GetError());
    }
    return false;
  }
  // Nothing ever reads SDL's event queue; without this every axis and button change would be
  // queued there until it holds 65535 events.
  SDL_JoystickEventState(SDL_IGNORE);
  if (gamepads) {
    SDL_GameControllerEventState(SDL_IGNORE);
  }
  return choice.mappings == nullptr || loadGamepadMappings(choice.mappings);
}

bool JoystickReader::open(const JoystickChoice& choice) {
  if (!start(choice)) {
    return false;
  }
  const int count = SDL_NumJoysticks();
  if (count < 1) {
    printLine(ConsoleStream::Error, "No joysticks found");
    return false;
  }
  printLine(ConsoleStream::Output, "Found %d joystick(s)", count);
  int index = 0;
  if (choice.device != nullptr) {
    while (index < count && !chosen(index)) {
      ++index;
    }
    if (index == count) {
      printLine(ConsoleStream::Error, "No joystick matches: %s", choice.device);
      return false;
    }
  }
  if (!openAt(index, true)) {
    return false;
  }
  describe();
  return true;
}

bool JoystickReader::openAvailable() {
  SDL_JoystickUpdate();  // SDL learns here of the devices that came and went
  const int count = SDL_NumJoysticks();
  failing_.clear();
  for (FailedOpen& failed : failedToOpen_) {
    failed.seen = false;
  }
  bool opened = false;
  for (int index = 0; index < count && !opened; ++index) {
    // A model without a mapping is known by its GUID and name, which stay the same when SDL
    // starts afresh; a controller that failed to open by its instance, which a replug renews.
    const Guid guid(index);
    const char* name = SDL_JoystickNameForIndex(index);
    const std::string model = std::string(guid.text) + (name != nullptr ? name : "");
    if (!chosen(index) ||
        std::find(passedOver_.begin(), passedOver_.end(), model) != passedOver_.end()) {
      continue;
    }
    if (choice_.gamepad && SDL_IsGameController(index) != SDL_TRUE) {
      sayNoMapping(name);  // once: the model never has one
      passedOver_.push_back(model);
      continue;
    }
    const SDL_JoystickID instance = SDL_JoystickGetDeviceInstanceID(index);
    const char* path = SDL_JoystickPathForIndex(index);
    const std::string device = model + "|" + (path != nullptr ? path : "");
    FailedOpen* told = knownFailure(instance, device);
    if (!openAt(index, told == nullptr)) {
      if (told == nullptr) {
        failedToOpen_.push_back({instance, device, true});  // said once, tried again every look
      }
      if (failing_.empty()) {
        failing_ = name != nullptr && *name != '\0' ? name : kUnnamedJoystick;
      }
      continue;
    }
    opened = true;
  }
  // What is no longer plugged in is forgotten: plugged in again, it is a new controller.
  failedToOpen_.erase(std::remove_if(failedToOpen_.begin(), failedToOpen_.end(),
                                     [](const FailedOpen& failed) { return !failed.seen; }),
                      failedToOpen_.end());
  if (!opened) {
    return false;
  }
  failedToOpen_.clear();
  waiting_ = Waiting::No;
  printLine(ConsoleStream::Output, "Found %d joystick(s)", count);
  describe();
  return true;
}

JoystickReader::FailedOpen* JoystickReader::knownFailure(SDL_JoystickID instance,
                                                         const std::string& device) {
  for (FailedOpen& failed : failedToOpen_) {
    // A fresh start of SDL gives every device a new instance: the first look after it knows a
    // device that failed by what it is.
    if (failed.instance == instance ||
        (failed.instance == kNoInstance && failed.device == device)) {
      failed.instance = instance;
      failed.seen = true;
      return &failed;
    }
  }
  return nullptr;
}

bool JoystickReader::look() {
  const Uint64 now = SDL_GetTicks64();
  if (waiting_ == Waiting::No) {
    freshStartAt_ = now + freshStartMs_;  // a wait begins
  } else if (freshStartMs_ > 0 && now >= freshStartAt_) {
    // No controller is open while it waits, so SDL can start again and look at every device
    // anew. A start that fails is said once, and tried again at the next fresh start.
    SDL_Quit();
    for (FailedOpen& failed : failedToOpen_) {
      failed.instance = kNoInstance;
    }
    running_ = startSdl(!restartFailureTold_);
    restartFailureTold_ = restartFailureTold_ || !running_;
    freshStartAt_ = now + freshStartMs_;
  }
  if (running_ && openAvailable()) {
    return true;
  }
  // Says what it waits for, once each time that changes.
  if (!failing_.empty()) {
    if (waiting_ != Waiting::ForOpen || failingTold_ != failing_) {
      printLine(ConsoleStream::Output, "Trying again to open joystick: %s", failing_.c_str());
      waiting_ = Waiting::ForOpen;
      failingTold_ = failing_;
    }
  } else if (waiting_ != Waiting::ForPlug) {
    if (choice_.device != nullptr) {
      printLine(ConsoleStream::Output, "Waiting for a joystick that matches: %s", choice_.device);
    } else {
      printLine(ConsoleStream::Output, "Waiting for a joystick to be plugged in");
    }
    waiting_ = Waiting::ForPlug;
  }
  return false;
}

void JoystickReader::close() {
  if (controller_ != nullptr) {
    SDL_GameControllerClose(controller_);  // closes joystick_ with it
  } else if (joystick_ != nullptr) {
    SDL_JoystickClose(joystick_);
  }
  controller_ = nullptr;
  joystick_ = nullptr;
  mapped_.fill(false);
  hatsFitted_ = 0;
}

bool JoystickReader::chosen(int index) const {
  if (choice_.device == nullptr) {
    return true;
  }
  const Guid guid(index);
  return deviceMatches(choice_.device, index, SDL_JoystickNameForIndex(index), guid.text,
                       SDL_JoystickPathForIndex(index));
}

bool JoystickReader::openAt(int index, bool tell) {
  if (choice_.gamepad) {
    return openGamepad(index, tell);
  }
  joystick_ = SDL_JoystickOpen(index);
  if (joystick_ == nullptr) {
    if (tell) {
      printLine(ConsoleStream::Error, "Failed to open joystick: %s", SDL_GetError());
    }
    return false;
  }
  return true;
}

void JoystickReader::sayNoMapping(const char* name) {
  printLine(ConsoleStream::Error, "No gamepad mapping for: %s",
            name != nullptr ? name : kUnnamedJoystick);
}

void JoystickReader::describe() {
  const char* name = SDL_JoystickName(joystick_);
  name_ = name != nullptr ? name : kUnnamedJoystick;
  printLine(ConsoleStream::Output, "Opened joystick: %s", name_.c_str());

  // Asked one after another, in the order the line shows them.
  const int axes = SDL_JoystickNumAxes(joystick_);
  const int buttons = SDL_JoystickNumButtons(joystick_);
  const int balls = SDL_JoystickNumBalls(joystick_);
  const int hats = SDL_JoystickNumHats(joystick_);
  printLine(ConsoleStream::Output, "Axes: %d, Buttons: %d, Balls: %d, Hats: %d", axes, buttons,
            balls, hats);
  hatsFitted_ = 0;
  if (choice_.hats && controller_ == nullptr) {
    placeHats(axes, hats);
  }
}

void JoystickReader::placeHats(int axes, int hats) {
  // Each hat, in SDL's order, takes the next two axis channels that no axis fills.
  int free = std::max(axes, 0);
  for (int hat = 0; hat < hats; ++hat) {
    if (free + 2 > kAxisChannels) {
      if (free + 1 == kAxisChannels) {
        printLine(ConsoleStream::Output, "Hat %d of %d needs two free axis channels, and one is",
                  hat + 1, hats);
      } else {
        printLine(ConsoleStream::Output, "Hat %d of %d has no free axis channels", hat + 1, hats);
      }
      continue;
    }
    printLine(ConsoleStream::Output, "Hat %d of %d on channels %d and %d", hat + 1, hats, free,
              free + 1);
    hatChannels_[static_cast<std::size_t>(hatsFitted_++)] = free;
    free += 2;
  }
}

bool JoystickReader::openGamepad(int index, bool tell) {
  if (SDL_IsGameController(index) != SDL_TRUE) {
    sayNoMapping(SDL_JoystickNameForIndex(index));
    return false;
  }
  controller_ = SDL_GameControllerOpen(index);
  if (controller_ == nullptr) {
    if (tell) {
      printLine(ConsoleStream::Error, "Failed to open joystick: %s", SDL_GetError());
    }
    return false;
  }
  joystick_ = SDL_GameControllerGetJoystick(controller_);
  // The mapping does not change while the controller is open: what it lacks is asked once.
  for (int channel = 0; channel < kFrameChannels; ++channel) {
    bool mapped = false;
    switch (kGamepadLayout[static_cast<std::size_t>(channel)].control) {
      case GamepadControl::Stick:
      case GamepadControl::Trigger:
        mapped = SDL_GameControllerHasAxis(controller_, gamepadAxis(channel)) == SDL_TRUE;
        break;
      case GamepadControl::Button:
        mapped = SDL_GameControllerHasButton(controller_, gamepadButton(channel)) == SDL_TRUE;
        break;
      case GamepadControl::None:
        break;
    }
    mapped_[static_cast<std::size_t>(channel)] = mapped;
  }
  return true;
}

bool JoystickReader::list(const JoystickChoice& choice) {
  JoystickChoice withMappings = choice;
  withMappings.gamepad = true;  // to know which have a mapping
  if (!start(withMappings)) {
    return false;
  }
  const int count = SDL_NumJoysticks();
  if (count < 1) {
    printLine(ConsoleStream::Error, "No joysticks found");
    return false;
  }
  for (int index = 0; index < count; ++index) {
    const Guid guid(index);
    const char* name = SDL_JoystickNameForIndex(index);
    const char* path = SDL_JoystickPathForIndex(index);
    // The counts need the device open, for a moment.
    int axes = -1;
    int buttons = -1;
    int hats = -1;
    if (SDL_Joystick* joystick = SDL_JoystickOpen(index)) {
      axes = SDL_JoystickNumAxes(joystick);
      buttons = SDL_JoystickNumButtons(joystick);
      hats = SDL_JoystickNumHats(joystick);
      SDL_JoystickClose(joystick);
    }
    const char* mapping = "no";
    if (SDL_IsGameController(index) == SDL_TRUE) {
      const char* mappingName = SDL_GameControllerNameForIndex(index);
      mapping = mappingName != nullptr ? mappingName : kUnnamedJoystick;
    }
    printLine(ConsoleStream::Output,
              "%d: %s | path %s | guid %s | axes %d, buttons %d, hats %d | gamepad %s", index,
              name != nullptr ? name : kUnnamedJoystick, path != nullptr ? path : "-", guid.text,
              axes, buttons, hats, mapping);
  }
  return true;
}

Take JoystickReader::read(ChannelFrame& frame) {
  if (joystick_ == nullptr || SDL_JoystickGetAttached(joystick_) != SDL_TRUE) {
    return Take::Unplugged;
  }
  SDL_JoystickUpdate();
  // A removal that the refresh discovered: SDL has re-centred the device, and the frame below
  // is that state, not the controller's.
  const Take take = SDL_JoystickGetAttached(joystick_) == SDL_TRUE ? Take::Frame : Take::Recentred;

  frame.assign(kFrameChannels, kChannelNeutral);  // reuses the storage after the first pass
  if (controller_ != nullptr) {
    readGamepad(frame.data());
    return take;
  }
  std::uint16_t* const axisChannels = frame.data();
  std::uint16_t* const buttonChannels = axisChannels + kAxisChannels;

  // Counts are asked every pass; a negative one (an SDL error) samples nothing.
  const int axes = std::min(SDL_JoystickNumAxes(joystick_), kAxisChannels);
  for (int i = 0; i < axes; ++i) {
    axisChannels[i] = axisToChannel(SDL_JoystickGetAxis(joystick_, i));
  }
  const int buttons = std::min(SDL_JoystickNumButtons(joystick_), kButtonChannels);
  for (int i = 0; i < buttons; ++i) {
    buttonChannels[i] = buttonToChannel(SDL_JoystickGetButton(joystick_, i) != 0);
  }
  for (int hat = 0; hat < hatsFitted_; ++hat) {
    const Uint8 position = SDL_JoystickGetHat(joystick_, hat);
    std::uint16_t* const pair = axisChannels + hatChannels_[static_cast<std::size_t>(hat)];
    pair[0] = hatToLeftRight(position);
    pair[1] = hatToUpDown(position);
  }
  return take;
}

void JoystickReader::readGamepad(std::uint16_t* channels) {
  for (int channel = 0; channel < kFrameChannels; ++channel) {
    if (!mapped_[static_cast<std::size_t>(channel)]) {
      continue;
    }
    switch (kGamepadLayout[static_cast<std::size_t>(channel)].control) {
      case GamepadControl::Stick:
        channels[channel] =
            axisToChannel(SDL_GameControllerGetAxis(controller_, gamepadAxis(channel)));
        break;
      case GamepadControl::Trigger:
        channels[channel] =
            triggerToChannel(SDL_GameControllerGetAxis(controller_, gamepadAxis(channel)));
        break;
      case GamepadControl::Button:
        channels[channel] =
            buttonToChannel(SDL_GameControllerGetButton(controller_, gamepadButton(channel)) != 0);
        break;
      case GamepadControl::None:
        break;
    }
  }
}
