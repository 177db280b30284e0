/*
 * Holds one SDL device, opened either as a plain joystick or through SDL's gamepad mapping, and
 * copies its state into a ControllerInputs. After a successful open(), sayOpened() has to run
 * before sample(), because it resets the inputs and sets the counts that bound each pass. A
 * non-null controller_ marks gamepad mode, and joystick_ then points into it. lose() closes the
 * device and puts the inputs at rest, but keeps last_, so that the same controller plugged in
 * again is recognised.
 */
#include "joystick/Controller.h"

#include <SDL.h>

#include <algorithm>
#include <utility>

#include "console/Console.h"
#include "frame/DefaultLayout.h"
#include "frame/GamepadLayout.h"

namespace joystick_udp {

namespace {

// The layout's channels are SDL's axes and buttons in SDL's own order.
constexpr SDL_GameControllerAxis gamepadAxis(int channel) {
  return static_cast<SDL_GameControllerAxis>(channel);
}
constexpr SDL_GameControllerButton gamepadButton(int channel) {
  // Button channels follow the axis channels: channel kAxisChannels becomes SDL's button 0, which
  // is A.
  return static_cast<SDL_GameControllerButton>(channel - kAxisChannels);
}

// Usable in the static_asserts below. The loop ends at the first difference or at the end of a, so
// the last comparison holds only when both strings end together: "A" against "AB" compares the
// terminator with 'B' and gives false.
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

// gamepadAxis() is a bare cast, so a reordered layout would send a stick on the wrong channel;
// here it stops the build instead.
static_assert(SDL_CONTROLLER_AXIS_MAX <= kAxisChannels &&
                  is(SDL_CONTROLLER_AXIS_LEFTX, GamepadControl::Stick, "left X") &&
                  is(SDL_CONTROLLER_AXIS_LEFTY, GamepadControl::Stick, "left Y") &&
                  is(SDL_CONTROLLER_AXIS_RIGHTX, GamepadControl::Stick, "right X") &&
                  is(SDL_CONTROLLER_AXIS_RIGHTY, GamepadControl::Stick, "right Y") &&
                  is(SDL_CONTROLLER_AXIS_TRIGGERLEFT, GamepadControl::Trigger, "trigger L") &&
                  is(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, GamepadControl::Trigger, "trigger R"),
              "the layout's axis channels are SDL's axes, in SDL's order");
// The last condition ties the number of button channels to Misc1, so a button that SDL numbers
// after it has no channel.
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
// sample() stores SDL's hat value unconverted, so these constants have to be the same bits.
static_assert(kHatUp == SDL_HAT_UP && kHatRight == SDL_HAT_RIGHT && kHatDown == SDL_HAT_DOWN &&
                  kHatLeft == SDL_HAT_LEFT,
              "a hat's position is SDL's mask");
}  // namespace

// The handles are exchanged for null so that only one object owns the open device; close() on the
// moved-from object then finds nothing to close.
Controller::Controller(Controller&& other) noexcept
    : choice_(other.choice_),
      joystick_(std::exchange(other.joystick_, nullptr)),
      controller_(std::exchange(other.controller_, nullptr)),
      mapped_(other.mapped_),
      axes_(other.axes_),
      buttons_(other.buttons_),
      hats_(other.hats_),
      failing_(std::move(other.failing_)),
      failingSaid_(std::move(other.failingSaid_)),
      waiting_(other.waiting_),
      name_(std::move(other.name_)),
      last_(std::move(other.last_)) {}

// The handle stays non-null after an unplug until close() runs, so SDL is asked as well.
bool Controller::attached() const {
  return joystick_ != nullptr && SDL_JoystickGetAttached(joystick_) == SDL_TRUE;
}

// Works on a device index, before anything is opened. With no device asked for, each index is a
// match.
bool Controller::chosen(int index) const {
  if (choice_.device == nullptr) {
    return true;
  }
  // SDL writes a GUID as 32 hex digits, and the terminator makes 33.
  char guid[33];
  SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(index), guid, sizeof guid);
  return deviceMatches(choice_.device, index, SDL_JoystickNameForIndex(index), guid,
                       SDL_JoystickPathForIndex(index));
}

// Compares instance ids, which stay with a device while it is connected; a device index can shift
// when another is plugged in or removed.
bool Controller::holds(SDL_JoystickID instance) const {
  return joystick_ != nullptr && SDL_JoystickInstanceID(joystick_) == instance;
}

// tell only decides whether SDL's reason for a failed open is printed; the result is the same
// either way.
bool Controller::open(int index, bool tell) {
  if (choice_.gamepad) {
    return openGamepad(index, tell);
  }
  // controller_ is left null here, which is how sayOpened(), sample() and close() know a plain
  // joystick.
  joystick_ = SDL_JoystickOpen(index);
  if (joystick_ == nullptr) {
    if (tell) {
      sayLine(ConsoleStream::Error, "%s",
              labelled(std::string("Failed to open joystick: ") + SDL_GetError()).c_str());
    }
    return false;
  }
  return true;
}

bool Controller::openGamepad(int index, bool tell) {
  if (SDL_IsGameController(index) != SDL_TRUE) {
    sayNoMapping(SDL_JoystickNameForIndex(index));
    return false;
  }
  controller_ = SDL_GameControllerOpen(index);
  if (controller_ == nullptr) {
    if (tell) {
      sayLine(ConsoleStream::Error, "%s",
              labelled(std::string("Failed to open joystick: ") + SDL_GetError()).c_str());
    }
    return false;
  }
  // This pointer is borrowed from controller_ and must not be closed on its own. It lets
  // attached(), holds() and sayOpened() work the same way in both modes.
  joystick_ = SDL_GameControllerGetJoystick(controller_);
  // The mapping does not change while the controller is open: what it lacks is asked once.
  mapped_ = kNoChannels;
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
      // A channel without a control never gets its bit, so sample() does not ask SDL for it.
      case GamepadControl::None:
        break;
    }
    if (mapped) {
      mapped_ |= channelBit(channel);
    }
  }
  return true;
}

void Controller::sayOpened(bool first, ControllerInputs& inputs) {
  const char* name = SDL_JoystickName(joystick_);
  // Copied, because lose() still needs the name once the device is gone.
  name_ = name != nullptr ? name : kUnnamedJoystick;
  waiting_ = Waiting::No;
  sayLine(ConsoleStream::Output, "%s", labelled("Opened joystick: " + name_).c_str());

  // Asked one after another, in the order the line shows them.
  const int axes = SDL_JoystickNumAxes(joystick_);
  const int buttons = SDL_JoystickNumButtons(joystick_);
  const int balls = SDL_JoystickNumBalls(joystick_);
  const int hats = SDL_JoystickNumHats(joystick_);
  sayLine(ConsoleStream::Output, "Axes: %d, Buttons: %d, Balls: %d, Hats: %d", axes, buttons, balls,
          hats);
  const bool gamepad = controller_ != nullptr;
  // Only the first controller fills the frame's own layout, and a gamepad's directional pad
  // already arrives there as four buttons.
  const bool hatsInFrame = first && choice_.hats && !gamepad;
  if (hatsInFrame) {
    placeHats(axes, hats);
  }

  // The inputs start at rest, with what this controller has; what a profile latched is kept only
  // for the controller that was here last (a replug), not for another.
  const std::uint32_t opened = inputs.opened + 1;
  // opened rises at each opening and each loss, device only when another controller comes. From
  // opened 3 and device 1, a loss gives 4 and 1; the same controller back gives 5 and 1, a
  // different one 5 and 2.
  std::uint32_t device = inputs.device;
  char guid[33];
  SDL_JoystickGetGUIDString(SDL_JoystickGetGUID(joystick_), guid, sizeof guid);
  const char* serial = SDL_JoystickGetSerial(joystick_);
  // Without a serial, two units with equal GUID and name have the same identity. The bars keep the
  // text from ever being empty, so an empty last_ always counts as another device.
  std::string identity = std::string(guid) + "|" + name_ + "|" + (serial != nullptr ? serial : "");
  if (identity != last_) {
    ++device;
    last_ = std::move(identity);
  }
  // Clears everything, so opened and device had to be worked out from the old values first.
  inputs = ControllerInputs{};
  inputs.opened = opened;
  inputs.device = device;
  inputs.gamepad = gamepad;
  inputs.mapped = mapped_;
  if (!gamepad) {
    // A negative count (an SDL error) has nothing.
    inputs.axisCount = std::clamp(axes, 0, ControllerInputs::kMostAxes);
    inputs.buttonCount = std::clamp(buttons, 0, ControllerInputs::kMostButtons);
    inputs.hatCount = std::clamp(hats, 0, ControllerInputs::kMostHats);
  }

  // Each pass reads as far as the frame's layout (of the first controller) and the choice go.
  const auto within = [](int wanted, int has, int most) {
    // The smallest of the three limits, but not below 0: wanted 2 with SDL's error count of -1
    // gives 0, and the loops in sample() then do nothing.
    return std::max(0, std::min({wanted, has, most}));
  };
  const int readAxes = std::max(choice_.readAxes, first ? kAxisChannels : 0);
  const int readButtons = std::max(choice_.readButtons, first ? kButtonChannels : 0);
  const int readHats = std::max(choice_.readHats, hatsInFrame ? ControllerInputs::kMostHats : 0);
  // For a gamepad the limit is SDL's number of standard axes, not the raw joystick's count, since
  // sample() casts the index to a SDL_GameControllerAxis.
  axes_ = within(readAxes, gamepad ? static_cast<int>(SDL_CONTROLLER_AXIS_MAX) : axes,
                 ControllerInputs::kMostAxes);
  buttons_ =
      within(readButtons, gamepad ? kButtonChannels : buttons, ControllerInputs::kMostButtons);
  // A gamepad reads no hats, so the loops for it in sample() cover axes and buttons only.
  hats_ = within(readHats, gamepad ? 0 : hats, ControllerInputs::kMostHats);
}

// Only reports where the hats go; the placing itself is hatChannel()'s. Hats are counted from 0
// but shown from 1, so hat 0 of 2 reads "Hat 1 of 2". A negative count from SDL prints nothing.
void Controller::placeHats(int axes, int hats) {
  // Each hat, in SDL's order, takes the next two axis channels that no axis fills.
  for (int hat = 0; hat < hats; ++hat) {
    const int channel = hatChannel(axes, hat);
    if (channel >= 0) {
      sayLine(ConsoleStream::Output, "Hat %d of %d on channels %d and %d", hat + 1, hats, channel,
              channel + 1);
    } else if (hatHasOneChannel(axes, hat)) {
      sayLine(ConsoleStream::Output, "Hat %d of %d needs two free axis channels, and one is",
              hat + 1, hats);
    } else {
      sayLine(ConsoleStream::Output, "Hat %d of %d has no free axis channels", hat + 1, hats);
    }
  }
}

// Overwrites only what it reads. Whatever the counts or the mapping leave out keeps the rest value
// that sayOpened() gave it.
void Controller::sample(ControllerInputs& inputs) const {
  if (controller_ != nullptr) {
    for (int axis = 0; axis < axes_; ++axis) {
      if (carries(mapped_, axis)) {
        inputs.axes[static_cast<std::size_t>(axis)] =
            SDL_GameControllerGetAxis(controller_, gamepadAxis(axis));
      }
    }
    for (int button = 0; button < buttons_; ++button) {
      // mapped_ is indexed by frame channel, so the button number is moved up by kAxisChannels
      // here, and gamepadButton() moves it back down for SDL.
      if (carries(mapped_, button + kAxisChannels)) {
        inputs.buttons[static_cast<std::size_t>(button)] =
            SDL_GameControllerGetButton(controller_, gamepadButton(button + kAxisChannels)) != 0;
      }
    }
    return;
  }
  // Held apart, as each call into SDL could have changed the members for all the compiler knows.
  SDL_Joystick* const joystick = joystick_;
  const int axes = axes_;
  const int buttons = buttons_;
  const int hats = hats_;
  for (int axis = 0; axis < axes; ++axis) {
    inputs.axes[static_cast<std::size_t>(axis)] = SDL_JoystickGetAxis(joystick, axis);
  }
  for (int button = 0; button < buttons; ++button) {
    inputs.buttons[static_cast<std::size_t>(button)] = SDL_JoystickGetButton(joystick, button) != 0;
  }
  for (int hat = 0; hat < hats; ++hat) {
    inputs.hats[static_cast<std::size_t>(hat)] = SDL_JoystickGetHat(joystick, hat);
  }
}

void Controller::close() {
  // The gamepad is tested first because joystick_ is set in that mode too; closing both would
  // release the same joystick twice.
  if (controller_ != nullptr) {
    SDL_GameControllerClose(controller_);  // closes the joystick with it
  } else if (joystick_ != nullptr) {
    SDL_JoystickClose(joystick_);
  }
  controller_ = nullptr;
  joystick_ = nullptr;
  mapped_ = kNoChannels;
  // With the handles null and the counts at 0, a second close() does nothing and sample() reads
  // nothing. name_ and last_ are kept for the messages and the replug test.
  axes_ = buttons_ = hats_ = 0;
}

void Controller::lose(ControllerInputs& inputs) {
  sayLine(ConsoleStream::Output, "%s; its channels are centred",
          labelled("Lost joystick: " + name_).c_str());
  close();
  // Forgets what was said before, so the next sayWaiting() prints its line again.
  waiting_ = Waiting::No;
  ControllerInputs rest;
  // The new opened value marks the change, while device stays, since the same controller may
  // return.
  rest.opened = inputs.opened + 1;
  rest.device = inputs.device;
  inputs = rest;
}

void Controller::failedToOpen(const char* name) {
  if (failing_.empty()) {
    failing_ = name != nullptr && *name != '\0' ? name : kUnnamedJoystick;
  }
}

void Controller::sayWaiting() {
  if (!failing_.empty()) {
    // Can be called over and over: the line is printed when the kind of wait changes or another
    // name fails. "A" failing twice prints once, and "B" after it prints again.
    if (waiting_ != Waiting::ForOpen || failingSaid_ != failing_) {
      sayLine(ConsoleStream::Output, "%s",
              labelled("Trying again to open joystick: " + failing_).c_str());
      waiting_ = Waiting::ForOpen;
      failingSaid_ = failing_;
    }
    return;
  }
  if (waiting_ == Waiting::ForPlug) {
    return;
  }
  const std::string said =
      choice_.device != nullptr
          ? std::string("Waiting for a joystick that matches: ") + choice_.device
          : std::string("Waiting for a joystick to be plugged in");
  sayLine(ConsoleStream::Output, "%s", labelled(said).c_str());
  waiting_ = Waiting::ForPlug;
}

// Takes the name as an argument because nothing is open yet at this point, so name_ may still be
// an earlier controller's.
void Controller::sayNoMapping(const char* name) const {
  sayLine(ConsoleStream::Error, "%s",
          labelled(std::string("No gamepad mapping for: ") +
                   (name != nullptr ? name : kUnnamedJoystick))
              .c_str());
}

std::string Controller::labelled(const std::string& text) const {
  if (choice_.label == nullptr) {
    return text;
  }
  // With the label "pan", the text "Lost joystick: X" becomes "Lost joystick: X (pan)", or "Lost
  // joystick: X (pan, optional)" for an optional one.
  return text + " (" + choice_.label + (choice_.optional ? ", optional)" : ")");
}

}  // namespace joystick_udp
