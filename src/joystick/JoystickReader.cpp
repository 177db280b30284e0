#include "joystick/JoystickReader.h"

#include <SDL.h>

#include <algorithm>

#include "console/Console.h"
#include "joystick/DeviceChoice.h"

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
}  // namespace

JoystickReader::~JoystickReader() {
  if (controller_ != nullptr) {
    SDL_GameControllerClose(controller_);  // closes joystick_ with it
  } else if (joystick_ != nullptr) {
    SDL_JoystickClose(joystick_);
  }
  SDL_Quit();
}

int JoystickReader::start(const JoystickChoice& choice) {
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
    printLine(ConsoleStream::Error, "SDL initialization failed: %s", SDL_GetError());
    return 0;
  }
  // Nothing ever reads SDL's event queue; without this every axis and button change would be
  // queued there until it holds 65535 events.
  SDL_JoystickEventState(SDL_IGNORE);
  if (gamepads) {
    SDL_GameControllerEventState(SDL_IGNORE);
  }
  if (choice.mappings != nullptr && SDL_GameControllerAddMappingsFromFile(choice.mappings) < 0) {
    printLine(ConsoleStream::Error, "Failed to load gamepad mappings: %s", SDL_GetError());
    return 0;
  }
  const int count = SDL_NumJoysticks();
  if (count < 1) {
    printLine(ConsoleStream::Error, "No joysticks found");
    return 0;
  }
  return count;
}

bool JoystickReader::open(const JoystickChoice& choice) {
  const int count = start(choice);
  if (count == 0) {
    return false;
  }
  printLine(ConsoleStream::Output, "Found %d joystick(s)", count);

  int index = 0;
  if (choice.device != nullptr) {
    for (index = 0; index < count; ++index) {
      const Guid guid(index);
      if (deviceMatches(choice.device, index, SDL_JoystickNameForIndex(index), guid.text,
                        SDL_JoystickPathForIndex(index))) {
        break;
      }
    }
    if (index == count) {
      printLine(ConsoleStream::Error, "No joystick matches: %s", choice.device);
      return false;
    }
  }
  if (choice.gamepad) {
    if (!openGamepad(index)) {
      return false;
    }
  } else {
    joystick_ = SDL_JoystickOpen(index);
    if (joystick_ == nullptr) {
      printLine(ConsoleStream::Error, "Failed to open joystick: %s", SDL_GetError());
      return false;
    }
  }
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
  return true;
}

bool JoystickReader::openGamepad(int index) {
  if (SDL_IsGameController(index) != SDL_TRUE) {
    const char* name = SDL_JoystickNameForIndex(index);
    printLine(ConsoleStream::Error, "No gamepad mapping for: %s",
              name != nullptr ? name : kUnnamedJoystick);
    return false;
  }
  controller_ = SDL_GameControllerOpen(index);
  if (controller_ == nullptr) {
    printLine(ConsoleStream::Error, "Failed to open joystick: %s", SDL_GetError());
    return false;
  }
  joystick_ = SDL_GameControllerGetJoystick(controller_);
  // The mapping does not change while the controller is open: what it lacks is asked once.
  for (int i = 0; i < kGamepadAxes; ++i) {
    hasAxis_[static_cast<std::size_t>(i)] =
        SDL_GameControllerHasAxis(controller_, static_cast<SDL_GameControllerAxis>(i)) == SDL_TRUE;
  }
  for (int i = 0; i < kGamepadButtons; ++i) {
    hasButton_[static_cast<std::size_t>(i)] =
        SDL_GameControllerHasButton(controller_, static_cast<SDL_GameControllerButton>(i)) ==
        SDL_TRUE;
  }
  return true;
}

bool JoystickReader::list(const JoystickChoice& choice) {
  JoystickChoice withMappings = choice;
  withMappings.gamepad = true;  // to know which have a mapping
  const int count = start(withMappings);
  if (count == 0) {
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

bool JoystickReader::read(ChannelFrame& frame) {
  // Attachment is tested before the refresh: a removal that the refresh discovers ends the
  // run on the next pass, and this pass still sends its frame.
  if (joystick_ == nullptr || SDL_JoystickGetAttached(joystick_) != SDL_TRUE) {
    return false;
  }
  SDL_JoystickUpdate();

  frame.assign(kFrameChannels, kChannelNeutral);  // reuses the storage after the first pass
  if (controller_ != nullptr) {
    readGamepad(frame.data());
    return true;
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
  return true;
}

void JoystickReader::readGamepad(std::uint16_t* channels) {
  for (int i = 0; i < kGamepadAxes; ++i) {
    if (hasAxis_[static_cast<std::size_t>(i)]) {
      const auto axis = static_cast<SDL_GameControllerAxis>(i);
      const Sint16 position = SDL_GameControllerGetAxis(controller_, axis);
      channels[i] = axis < SDL_CONTROLLER_AXIS_TRIGGERLEFT ? axisToChannel(position)
                                                           : triggerToChannel(position);
    }
  }
  std::uint16_t* const buttonChannels = channels + kAxisChannels;
  for (int i = 0; i < kGamepadButtons; ++i) {
    if (hasButton_[static_cast<std::size_t>(i)]) {
      buttonChannels[i] = buttonToChannel(
          SDL_GameControllerGetButton(controller_, static_cast<SDL_GameControllerButton>(i)) != 0);
    }
  }
}
