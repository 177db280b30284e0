#include "joystick/JoystickReader.h"

#include <SDL.h>

#include <algorithm>
#include <utility>

#include "console/Console.h"
#include "frame/DefaultLayout.h"  // where hats go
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
  return start(std::vector<JoystickChoice>{choice});
}

bool JoystickReader::start(const std::vector<JoystickChoice>& choices) {
  slots_.assign(choices.empty() ? 1 : choices.size(), Slot{});
  for (std::size_t i = 0; i < choices.size(); ++i) {
    slots_[i].choice = choices[i];
  }
  inputs_.assign(slots_.size(), ControllerInputs{});
  running_ = startSdl(true);
  return running_;
}

bool JoystickReader::startSdl(bool tell) {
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
  const char* mappings = slots_.front().choice.mappings;
  bool gamepads = mappings != nullptr;
  for (const Slot& slot : slots_) {
    gamepads = gamepads || slot.choice.gamepad;
  }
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
  return mappings == nullptr || loadGamepadMappings(mappings);
}

bool JoystickReader::open(const JoystickChoice& choice) {
  return open(std::vector<JoystickChoice>{choice});
}

bool JoystickReader::open(const std::vector<JoystickChoice>& choices) {
  if (!start(choices)) {
    return false;
  }
  const int count = SDL_NumJoysticks();
  if (count < 1) {
    printLine(ConsoleStream::Error, "No joysticks found");
    return false;
  }
  printLine(ConsoleStream::Output, "Found %d joystick(s)", count);
  for (std::size_t at = 0; at < slots_.size(); ++at) {
    Slot& slot = slots_[at];
    int index = 0;
    while (index < count && (!chosen(slot, index) || taken(index))) {
      ++index;
    }
    if (index == count) {
      if (!slot.choice.optional) {
        printLine(
            ConsoleStream::Error, "%s",
            labelled(slot, std::string("No joystick matches: ") + slot.choice.device).c_str());
        return false;
      }
      printLine(ConsoleStream::Output, "%s; its channels are centred",
                labelled(slot, std::string("No joystick matches: ") + slot.choice.device).c_str());
      anyLost_ = true;
      continue;
    }
    if (!openAt(slot, index, true)) {
      if (!slot.choice.optional) {
        return false;
      }
      anyLost_ = true;
      continue;
    }
    describe(at);
  }
  return true;
}

bool JoystickReader::taken(int index) const {
  const SDL_JoystickID instance = SDL_JoystickGetDeviceInstanceID(index);
  for (const Slot& slot : slots_) {
    if (slot.joystick != nullptr && SDL_JoystickInstanceID(slot.joystick) == instance) {
      return true;
    }
  }
  return false;
}

bool JoystickReader::openMissing() {
  const int count = SDL_NumJoysticks();
  for (FailedOpen& failed : failedToOpen_) {
    failed.seen = false;
  }
  bool opened = false;
  for (std::size_t at = 0; at < slots_.size(); ++at) {
    Slot& slot = slots_[at];
    if (slot.joystick != nullptr) {
      continue;
    }
    slot.failing.clear();
    for (int index = 0; index < count; ++index) {
      // A model without a mapping is known by its GUID and name, which stay the same when SDL
      // starts afresh; a controller that failed to open by its instance, which a replug renews.
      if (!chosen(slot, index) || taken(index)) {
        continue;
      }
      const Guid guid(index);
      const char* name = SDL_JoystickNameForIndex(index);
      const std::string model = std::string(guid.text) + (name != nullptr ? name : "");
      if (slot.choice.gamepad) {
        if (std::find(passedOver_.begin(), passedOver_.end(), model) != passedOver_.end()) {
          continue;
        }
        if (SDL_IsGameController(index) != SDL_TRUE) {
          sayNoMapping(slot, name);  // once: the model never has one
          passedOver_.push_back(model);
          continue;
        }
      }
      const SDL_JoystickID instance = SDL_JoystickGetDeviceInstanceID(index);
      const char* path = SDL_JoystickPathForIndex(index);
      const std::string device = model + "|" + (path != nullptr ? path : "");
      FailedOpen* told = knownFailure(instance, device);
      if (!openAt(slot, index, told == nullptr)) {
        if (told == nullptr) {
          failedToOpen_.push_back({instance, device, true});  // said once, tried again every look
        }
        if (slot.failing.empty()) {
          slot.failing = name != nullptr && *name != '\0' ? name : kUnnamedJoystick;
        }
        continue;
      }
      slot.openedNow = true;
      opened = true;
      break;
    }
  }
  // What is no longer plugged in is forgotten: plugged in again, it is a new controller.
  failedToOpen_.erase(std::remove_if(failedToOpen_.begin(), failedToOpen_.end(),
                                     [](const FailedOpen& failed) { return !failed.seen; }),
                      failedToOpen_.end());
  if (!opened) {
    return false;
  }
  printLine(ConsoleStream::Output, "Found %d joystick(s)", count);
  bool missing = false;
  for (std::size_t at = 0; at < slots_.size(); ++at) {
    Slot& slot = slots_[at];
    if (slot.openedNow) {
      slot.openedNow = false;
      slot.waiting = Waiting::No;
      describe(at);
    }
    missing = missing || slot.joystick == nullptr;
  }
  if (!missing) {
    failedToOpen_.clear();
  }
  anyLost_ = missing;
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
  const bool anyOpen = std::any_of(slots_.begin(), slots_.end(),
                                   [](const Slot& slot) { return slot.joystick != nullptr; });
  if (!waiting_) {
    freshStartAt_ = now + freshStartMs_;  // a wait begins
  } else if (freshStartMs_ > 0 && now >= freshStartAt_ && !anyOpen) {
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
  if (running_) {
    SDL_JoystickUpdate();  // SDL learns here of the devices that came and went
    openMissing();
  }
  bool ready = true;
  for (Slot& slot : slots_) {
    if (slot.joystick == nullptr) {
      sayWaiting(slot);
      ready = ready && slot.choice.optional;
    }
  }
  waiting_ = !ready;
  return ready;
}

void JoystickReader::sayWaiting(Slot& slot) {
  // Says what it waits for, once each time that changes.
  if (!slot.failing.empty()) {
    if (slot.waiting != Waiting::ForOpen || slot.failingTold != slot.failing) {
      printLine(ConsoleStream::Output, "%s",
                labelled(slot, "Trying again to open joystick: " + slot.failing).c_str());
      slot.waiting = Waiting::ForOpen;
      slot.failingTold = slot.failing;
    }
  } else if (slot.waiting != Waiting::ForPlug) {
    if (slot.choice.device != nullptr) {
      printLine(
          ConsoleStream::Output, "%s",
          labelled(slot, std::string("Waiting for a joystick that matches: ") + slot.choice.device)
              .c_str());
    } else {
      printLine(ConsoleStream::Output, "%s",
                labelled(slot, "Waiting for a joystick to be plugged in").c_str());
    }
    slot.waiting = Waiting::ForPlug;
  }
}

void JoystickReader::closeSlot(Slot& slot) {
  if (slot.controller != nullptr) {
    SDL_GameControllerClose(slot.controller);  // closes the joystick with it
  } else if (slot.joystick != nullptr) {
    SDL_JoystickClose(slot.joystick);
  }
  slot.controller = nullptr;
  slot.joystick = nullptr;
  slot.mapped = kNoChannels;
  slot.axes = slot.buttons = slot.hats = 0;
}

void JoystickReader::close() {
  for (Slot& slot : slots_) {
    closeSlot(slot);
  }
}

void JoystickReader::closeGone() {
  for (Slot& slot : slots_) {
    if (slot.joystick != nullptr && SDL_JoystickGetAttached(slot.joystick) != SDL_TRUE) {
      closeSlot(slot);
    }
  }
}

bool JoystickReader::chosen(const Slot& slot, int index) const {
  if (slot.choice.device == nullptr) {
    return true;
  }
  const Guid guid(index);
  return deviceMatches(slot.choice.device, index, SDL_JoystickNameForIndex(index), guid.text,
                       SDL_JoystickPathForIndex(index));
}

bool JoystickReader::openAt(Slot& slot, int index, bool tell) {
  if (slot.choice.gamepad) {
    return openGamepad(slot, index, tell);
  }
  slot.joystick = SDL_JoystickOpen(index);
  if (slot.joystick == nullptr) {
    if (tell) {
      printLine(ConsoleStream::Error, "%s",
                labelled(slot, std::string("Failed to open joystick: ") + SDL_GetError()).c_str());
    }
    return false;
  }
  return true;
}

void JoystickReader::sayNoMapping(const Slot& slot, const char* name) {
  printLine(ConsoleStream::Error, "%s",
            labelled(slot, std::string("No gamepad mapping for: ") +
                               (name != nullptr ? name : kUnnamedJoystick))
                .c_str());
}

std::string JoystickReader::labelled(const Slot& slot, const std::string& text) const {
  if (slot.choice.label == nullptr) {
    return text;
  }
  return text + " (" + slot.choice.label + (slot.choice.optional ? ", optional)" : ")");
}

void JoystickReader::describe(std::size_t at) {
  Slot& slot = slots_[at];
  const char* name = SDL_JoystickName(slot.joystick);
  slot.name = name != nullptr ? name : kUnnamedJoystick;
  printLine(ConsoleStream::Output, "%s", labelled(slot, "Opened joystick: " + slot.name).c_str());

  // Asked one after another, in the order the line shows them.
  const int axes = SDL_JoystickNumAxes(slot.joystick);
  const int buttons = SDL_JoystickNumButtons(slot.joystick);
  const int balls = SDL_JoystickNumBalls(slot.joystick);
  const int hats = SDL_JoystickNumHats(slot.joystick);
  printLine(ConsoleStream::Output, "Axes: %d, Buttons: %d, Balls: %d, Hats: %d", axes, buttons,
            balls, hats);
  const bool gamepad = slot.controller != nullptr;
  const bool first = at == 0;
  const bool hatsInFrame = first && slot.choice.hats && !gamepad;
  if (hatsInFrame) {
    placeHats(axes, hats);
  }

  // The inputs start at rest, with what this controller has; what a profile latched is kept only
  // for the controller that was here last (a replug), not for another.
  ControllerInputs& inputs = inputs_[at];
  const std::uint32_t opened = inputs.opened + 1;
  std::uint32_t device = inputs.device;
  char guid[33];
  SDL_JoystickGetGUIDString(SDL_JoystickGetGUID(slot.joystick), guid, sizeof guid);
  const char* serial = SDL_JoystickGetSerial(slot.joystick);
  std::string identity =
      std::string(guid) + "|" + slot.name + "|" + (serial != nullptr ? serial : "");
  if (identity != slot.last) {
    ++device;
    slot.last = std::move(identity);
  }
  inputs = ControllerInputs{};
  inputs.opened = opened;
  inputs.device = device;
  inputs.gamepad = gamepad;
  inputs.mapped = slot.mapped;
  // A negative count (an SDL error) has nothing.
  const auto within = [](int wanted, int has, int most) {
    return std::max(0, std::min({wanted, has, most}));
  };
  if (!gamepad) {
    inputs.axisCount = std::clamp(axes, 0, ControllerInputs::kMostAxes);
    inputs.buttonCount = std::clamp(buttons, 0, ControllerInputs::kMostButtons);
    inputs.hatCount = std::clamp(hats, 0, ControllerInputs::kMostHats);
  }

  // Each pass reads as far as the frame's layout (of the first controller) and the choice go.
  const JoystickChoice& choice = slot.choice;
  const int readAxes = std::max(choice.readAxes, first ? kAxisChannels : 0);
  const int readButtons = std::max(choice.readButtons, first ? kButtonChannels : 0);
  const int readHats = std::max(choice.readHats, hatsInFrame ? ControllerInputs::kMostHats : 0);
  slot.axes = within(readAxes, gamepad ? static_cast<int>(SDL_CONTROLLER_AXIS_MAX) : axes,
                     ControllerInputs::kMostAxes);
  slot.buttons =
      within(readButtons, gamepad ? kButtonChannels : buttons, ControllerInputs::kMostButtons);
  slot.hats = within(readHats, gamepad ? 0 : hats, ControllerInputs::kMostHats);
}

void JoystickReader::placeHats(int axes, int hats) {
  // Each hat, in SDL's order, takes the next two axis channels that no axis fills.
  for (int hat = 0; hat < hats; ++hat) {
    const int channel = hatChannel(axes, hat);
    if (channel >= 0) {
      printLine(ConsoleStream::Output, "Hat %d of %d on channels %d and %d", hat + 1, hats, channel,
                channel + 1);
    } else if (hatHasOneChannel(axes, hat)) {
      printLine(ConsoleStream::Output, "Hat %d of %d needs two free axis channels, and one is",
                hat + 1, hats);
    } else {
      printLine(ConsoleStream::Output, "Hat %d of %d has no free axis channels", hat + 1, hats);
    }
  }
}

bool JoystickReader::openGamepad(Slot& slot, int index, bool tell) {
  if (SDL_IsGameController(index) != SDL_TRUE) {
    sayNoMapping(slot, SDL_JoystickNameForIndex(index));
    return false;
  }
  slot.controller = SDL_GameControllerOpen(index);
  if (slot.controller == nullptr) {
    if (tell) {
      printLine(ConsoleStream::Error, "%s",
                labelled(slot, std::string("Failed to open joystick: ") + SDL_GetError()).c_str());
    }
    return false;
  }
  slot.joystick = SDL_GameControllerGetJoystick(slot.controller);
  // The mapping does not change while the controller is open: what it lacks is asked once.
  slot.mapped = kNoChannels;
  for (int channel = 0; channel < kFrameChannels; ++channel) {
    bool mapped = false;
    switch (kGamepadLayout[static_cast<std::size_t>(channel)].control) {
      case GamepadControl::Stick:
      case GamepadControl::Trigger:
        mapped = SDL_GameControllerHasAxis(slot.controller, gamepadAxis(channel)) == SDL_TRUE;
        break;
      case GamepadControl::Button:
        mapped = SDL_GameControllerHasButton(slot.controller, gamepadButton(channel)) == SDL_TRUE;
        break;
      case GamepadControl::None:
        break;
    }
    if (mapped) {
      slot.mapped |= channelBit(channel);
    }
  }
  return true;
}

bool JoystickReader::list(const JoystickChoice& choice) {
  std::vector<int> matched;
  return list(std::vector<JoystickChoice>{choice}, matched);
}

bool JoystickReader::list(const std::vector<JoystickChoice>& choices, std::vector<int>& matched) {
  std::vector<JoystickChoice> withMappings = choices;
  if (withMappings.empty()) {
    withMappings.emplace_back();
  }
  const bool gamepadLayout = withMappings.front().gamepad;
  withMappings.front().gamepad = true;  // to know which have a mapping
  if (!start(withMappings)) {
    return false;
  }
  slots_.front().choice.gamepad = gamepadLayout;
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
  // Which device each controller would open, in order, none taking one an earlier one took.
  matched.assign(slots_.size(), -1);
  for (std::size_t at = 0; at < slots_.size(); ++at) {
    for (int index = 0; index < count && matched[at] < 0; ++index) {
      const bool free = std::find(matched.begin(), matched.end(), index) == matched.end();
      if (free && chosen(slots_[at], index) &&
          (!slots_[at].choice.gamepad || SDL_IsGameController(index) == SDL_TRUE)) {
        matched[at] = index;
      }
    }
  }
  return true;
}

void JoystickReader::lose(std::size_t at) {
  Slot& slot = slots_[at];
  printLine(ConsoleStream::Output, "%s; its channels are centred",
            labelled(slot, "Lost joystick: " + slot.name).c_str());
  closeSlot(slot);
  slot.waiting = Waiting::No;
  // Its inputs at rest, and none; what it latched waits for it to come back.
  const ControllerInputs& gone = inputs_[at];
  ControllerInputs rest;
  rest.opened = gone.opened + 1;
  rest.device = gone.device;
  inputs_[at] = rest;
  anyLost_ = true;
}

void JoystickReader::sample(const Slot& slot, ControllerInputs& inputs) const {
  if (slot.controller != nullptr) {
    for (int axis = 0; axis < slot.axes; ++axis) {
      if (carries(slot.mapped, axis)) {
        inputs.axes[static_cast<std::size_t>(axis)] =
            SDL_GameControllerGetAxis(slot.controller, gamepadAxis(axis));
      }
    }
    for (int button = 0; button < slot.buttons; ++button) {
      if (carries(slot.mapped, button + kAxisChannels)) {
        inputs.buttons[static_cast<std::size_t>(button)] =
            SDL_GameControllerGetButton(slot.controller, gamepadButton(button + kAxisChannels)) !=
            0;
      }
    }
    return;
  }
  for (int axis = 0; axis < slot.axes; ++axis) {
    inputs.axes[static_cast<std::size_t>(axis)] = SDL_JoystickGetAxis(slot.joystick, axis);
  }
  for (int button = 0; button < slot.buttons; ++button) {
    inputs.buttons[static_cast<std::size_t>(button)] =
        SDL_JoystickGetButton(slot.joystick, button) != 0;
  }
  for (int hat = 0; hat < slot.hats; ++hat) {
    inputs.hats[static_cast<std::size_t>(hat)] = SDL_JoystickGetHat(slot.joystick, hat);
  }
}

Take JoystickReader::read() {
  for (const Slot& slot : slots_) {
    if (!slot.choice.optional &&
        (slot.joystick == nullptr || SDL_JoystickGetAttached(slot.joystick) != SDL_TRUE)) {
      return Take::Unplugged;
    }
  }
  SDL_JoystickUpdate();
  // A removal that the refresh discovered: SDL has re-centred the device, and what is read of it
  // below is that state, not the controller's.
  Take take = Take::Frame;
  for (std::size_t at = 0; at < slots_.size(); ++at) {
    const Slot& slot = slots_[at];
    if (slot.joystick == nullptr) {
      continue;
    }
    if (SDL_JoystickGetAttached(slot.joystick) != SDL_TRUE) {
      if (slot.choice.optional) {
        lose(at);
        continue;
      }
      take = Take::Recentred;
    }
    sample(slot, inputs_[at]);
  }
  if (anyLost_ && keepLooking_) {
    const Uint64 now = SDL_GetTicks64();
    if (now >= nextLostLook_) {
      nextLostLook_ = now + kLookMs;
      openMissing();  // the refresh above has told SDL of the devices that came
      for (Slot& slot : slots_) {
        if (slot.joystick == nullptr) {
          sayWaiting(slot);
        }
      }
    }
  }

  return take;
}
