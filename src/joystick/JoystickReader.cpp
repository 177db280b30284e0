#include "joystick/JoystickReader.h"

#include <SDL.h>

#include <algorithm>
#include "console/Console.h"

namespace {
// What the "Opened joystick" line shows for a device that SDL gives no name.
constexpr const char* kUnnamedJoystick = "(no name)";
}  // namespace

JoystickReader::~JoystickReader() {
  if (joystick_ != nullptr) {
    SDL_JoystickClose(joystick_);
  }
  SDL_Quit();
}

bool JoystickReader::open() {
  // Initialising joysticks starts SDL's event subsystem, whose default signal handlers turn
  // Ctrl+C and SIGTERM into quit events; this program reads no events, so they must stay
  // the system's own.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // Windows' joystick drivers learn of input and of devices coming and going through window
  // messages, which this program never pumps; with this SDL handles them on a thread of its
  // own. Other systems' drivers do not read it.
  SDL_SetHint(SDL_HINT_JOYSTICK_THREAD, "1");
  if (SDL_Init(SDL_INIT_JOYSTICK) < 0) {
    printLine(ConsoleStream::Error, "SDL initialization failed: %s", SDL_GetError());
    return false;
  }
  // Nothing ever reads SDL's event queue; without this every axis and button change would be
  // queued there until it holds 65535 events.
  SDL_JoystickEventState(SDL_IGNORE);

  const int count = SDL_NumJoysticks();
  if (count < 1) {
    printLine(ConsoleStream::Error, "No joysticks found");
    return false;
  }
  printLine(ConsoleStream::Output, "Found %d joystick(s)", count);

  joystick_ = SDL_JoystickOpen(0);
  if (joystick_ == nullptr) {
    printLine(ConsoleStream::Error, "Failed to open joystick: %s", SDL_GetError());
    return false;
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

bool JoystickReader::read(ChannelFrame& frame) {
  // Attachment is tested before the refresh: a removal that the refresh discovers ends the
  // run on the next pass, and this pass still sends its frame.
  if (joystick_ == nullptr || SDL_JoystickGetAttached(joystick_) != SDL_TRUE) {
    return false;
  }
  SDL_JoystickUpdate();

  frame.assign(kFrameChannels, kChannelNeutral);  // reuses the storage after the first pass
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
