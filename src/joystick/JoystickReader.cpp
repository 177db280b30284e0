#include "joystick/JoystickReader.h"

#include <SDL.h>

#include <algorithm>

#include "console/Console.h"

namespace joystick_udp {

namespace {

// The GUID of the controller at an index, as SDL writes it: 32 hex digits.
struct Guid {
  explicit Guid(int index) {
    SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(index), text, sizeof text);
  }
  char text[33];
};

const char* orEmpty(const char* text) { return text != nullptr ? text : ""; }

}  // namespace

JoystickReader::~JoystickReader() { close(); }

bool JoystickReader::start(const JoystickChoice& choice) {
  return start(std::vector<JoystickChoice>{choice});
}

bool JoystickReader::start(const std::vector<JoystickChoice>& choices) {
  controllers_.clear();
  for (const JoystickChoice& choice : choices) {
    controllers_.emplace_back(choice);
  }
  if (controllers_.empty()) {
    controllers_.emplace_back();
  }
  inputs_.assign(controllers_.size(), ControllerInputs{});
  return startSdl(true);
}

bool JoystickReader::startSdl(bool tell) {
  // Of several, the first's mappings are loaded.
  const bool gamepads = std::any_of(controllers_.begin(), controllers_.end(),
                                    [](const Controller& each) { return each.choice().gamepad; });
  return sdl_.start(gamepads, controllers_.front().choice().mappings, tell);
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
    sayLine(ConsoleStream::Error, "No joysticks found");
    return false;
  }
  sayLine(ConsoleStream::Output, "Found %d joystick(s)", count);
  for (std::size_t at = 0; at < controllers_.size(); ++at) {
    Controller& controller = controllers_[at];
    int index = 0;
    while (index < count && (!controller.chosen(index) || taken(index))) {
      ++index;
    }
    const bool optional = controller.choice().optional;
    if (index == count) {
      const std::string none =
          controller.labelled(std::string("No joystick matches: ") + controller.choice().device);
      if (!optional) {
        sayLine(ConsoleStream::Error, "%s", none.c_str());
        return false;
      }
      sayLine(ConsoleStream::Output, "%s; its channels are centred", none.c_str());
      anyLost_ = true;
      continue;
    }
    if (!controller.open(index, true)) {
      if (!optional) {
        return false;
      }
      anyLost_ = true;
      continue;
    }
    controller.sayOpened(at == 0, inputs_[at]);
  }
  return true;
}

bool JoystickReader::taken(int index) const {
  const SDL_JoystickID instance = SDL_JoystickGetDeviceInstanceID(index);
  return std::any_of(controllers_.begin(), controllers_.end(),
                     [instance](const Controller& each) { return each.holds(instance); });
}

bool JoystickReader::mappedModel(const Controller& controller, int index,
                                 const std::string& model) {
  if (std::find(passedOver_.begin(), passedOver_.end(), model) != passedOver_.end()) {
    return false;
  }
  if (SDL_IsGameController(index) != SDL_TRUE) {
    controller.sayNoMapping(SDL_JoystickNameForIndex(index));  // once: the model never has one
    passedOver_.push_back(model);
    return false;
  }
  return true;
}

bool JoystickReader::tryToOpen(Controller& controller, int count) {
  controller.lookBegins();
  for (int index = 0; index < count; ++index) {
    if (!controller.chosen(index) || taken(index)) {
      continue;
    }
    // A model without a mapping is known by its GUID and name, which stay the same when SDL
    // starts afresh; a controller that failed to open by its instance, which a replug renews.
    const Guid guid(index);
    const char* name = SDL_JoystickNameForIndex(index);
    const std::string model = std::string(guid.text) + orEmpty(name);
    if (controller.choice().gamepad && !mappedModel(controller, index, model)) {
      continue;
    }
    const SDL_JoystickID instance = SDL_JoystickGetDeviceInstanceID(index);
    const std::string device = model + "|" + orEmpty(SDL_JoystickPathForIndex(index));
    const bool said = failures_.said(instance, device);
    if (controller.open(index, !said)) {
      return true;
    }
    if (!said) {
      failures_.remember(instance, device);  // said once, tried again every look
    }
    controller.failedToOpen(name);
  }
  return false;
}

bool JoystickReader::openMissing() {
  const int count = SDL_NumJoysticks();
  failures_.startLook();
  std::vector<bool> openedNow(controllers_.size(), false);
  bool opened = false;
  for (std::size_t at = 0; at < controllers_.size(); ++at) {
    if (!controllers_[at].isOpen() && tryToOpen(controllers_[at], count)) {
      openedNow[at] = true;
      opened = true;
    }
  }
  // What is no longer plugged in is forgotten: plugged in again, it is a new controller.
  failures_.endLook();
  if (!opened) {
    return false;
  }
  sayLine(ConsoleStream::Output, "Found %d joystick(s)", count);
  bool missing = false;
  for (std::size_t at = 0; at < controllers_.size(); ++at) {
    if (openedNow[at]) {
      controllers_[at].sayOpened(at == 0, inputs_[at]);
    }
    missing = missing || !controllers_[at].isOpen();
  }
  if (!missing) {
    failures_.clear();
  }
  anyLost_ = missing;
  return true;
}

bool JoystickReader::look() {
  const Uint64 now = SDL_GetTicks64();
  const bool anyOpen = std::any_of(controllers_.begin(), controllers_.end(),
                                   [](const Controller& each) { return each.isOpen(); });
  if (!waiting_) {
    freshStartAt_ = now + freshStartMs_;  // a wait begins
  } else if (freshStartMs_ > 0 && now >= freshStartAt_ && !anyOpen) {
    // No controller is open while it waits, so SDL can start again and look at every device
    // anew. A start that fails is said once, and tried again at the next fresh start.
    sdl_.quit();
    failures_.freshStart();
    const bool started = startSdl(!restartFailureSaid_);
    restartFailureSaid_ = restartFailureSaid_ || !started;
    freshStartAt_ = now + freshStartMs_;
  }
  if (sdl_.running()) {
    SDL_JoystickUpdate();  // SDL learns here of the devices that came and went
    openMissing();
  }
  sayWaiting();
  const bool ready =
      std::all_of(controllers_.begin(), controllers_.end(),
                  [](const Controller& each) { return each.isOpen() || each.choice().optional; });
  waiting_ = !ready;
  return ready;
}

void JoystickReader::sayWaiting() {
  for (Controller& controller : controllers_) {
    if (!controller.isOpen()) {
      controller.sayWaiting();
    }
  }
}

void JoystickReader::close() {
  for (Controller& controller : controllers_) {
    controller.close();
  }
}

void JoystickReader::closeGone() {
  for (Controller& controller : controllers_) {
    if (controller.isOpen() && !controller.attached()) {
      controller.close();
    }
  }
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
  controllers_.front().readAsGamepad(gamepadLayout);
  const int count = SDL_NumJoysticks();
  if (count < 1) {
    sayLine(ConsoleStream::Error, "No joysticks found");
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
    sayLine(ConsoleStream::Output,
            "%d: %s | path %s | guid %s | axes %d, buttons %d, hats %d | gamepad %s", index,
            name != nullptr ? name : kUnnamedJoystick, path != nullptr ? path : "-", guid.text,
            axes, buttons, hats, mapping);
  }
  // Which device each controller would open, in order, none taking one an earlier one took.
  matched.assign(controllers_.size(), -1);
  for (std::size_t at = 0; at < controllers_.size(); ++at) {
    const Controller& controller = controllers_[at];
    for (int index = 0; index < count && matched[at] < 0; ++index) {
      const bool free = std::find(matched.begin(), matched.end(), index) == matched.end();
      if (free && controller.chosen(index) &&
          (!controller.choice().gamepad || SDL_IsGameController(index) == SDL_TRUE)) {
        matched[at] = index;
      }
    }
  }
  return true;
}

Take JoystickReader::read() {
  const bool neededGone = std::any_of(
      controllers_.begin(), controllers_.end(),
      [](const Controller& each) { return !each.choice().optional && !each.attached(); });
  if (neededGone) {
    return Take::Unplugged;
  }
  SDL_JoystickUpdate();
  // A removal that the refresh discovered: SDL has re-centred the device, and what is read of it
  // below is that state, not the controller's.
  Take take = Take::Frame;
  for (std::size_t at = 0; at < controllers_.size(); ++at) {
    Controller& controller = controllers_[at];
    if (!controller.isOpen()) {
      continue;
    }
    if (!controller.attached()) {
      if (controller.choice().optional) {
        controller.lose(inputs_[at]);
        anyLost_ = true;
        continue;
      }
      take = Take::Recentred;
    }
    controller.sample(inputs_[at]);
  }
  const Uint64 now = anyLost_ && keepLooking_ ? SDL_GetTicks64() : 0;
  if (anyLost_ && keepLooking_ && now >= nextLostLook_) {
    nextLostLook_ = now + kLookMs;
    openMissing();  // the refresh above has told SDL of the devices that came
    sayWaiting();
  }
  return take;
}

}  // namespace joystick_udp
