#pragma once

#include <SDL_gamecontroller.h>
#include <SDL_joystick.h>

#include <array>
#include <string>

#include "joystick/ChannelFrame.h"
#include "joystick/DeviceChoice.h"

// Owns SDL's joystick subsystem and the controller it opens. Call open() (or list()) once, then
// read() once per pass; read() turns false for good when the controller is unplugged. The
// destructor closes the controller and shuts SDL down, whatever open() achieved.
class JoystickReader {
 public:
  JoystickReader() = default;
  ~JoystickReader();
  JoystickReader(const JoystickReader&) = delete;
  JoystickReader& operator=(const JoystickReader&) = delete;

  // Initialises SDL, opens the chosen controller (joystick 0 by default) and prints its
  // description; false after printing why not.
  bool open(const JoystickChoice& choice = {});

  // Initialises SDL and prints one line per controller it sees; false after printing why
  // there is none.
  bool list(const JoystickChoice& choice);

  // Fills frame with a fresh sample; false, leaving frame as it was, once no controller is
  // attached. Allocates only the first time a frame is filled.
  bool read(ChannelFrame& frame);

  const std::string& name() const { return name_; }

 private:
  // Starts SDL and says how many controllers it sees; 0 after printing why there are none.
  int start(const JoystickChoice& choice);
  bool openGamepad(int index);
  void readGamepad(std::uint16_t* channels);

  SDL_Joystick* joystick_ = nullptr;          // null until open() succeeds
  SDL_GameController* controller_ = nullptr;  // set only for a controller read as a gamepad
  // Which channels of the gamepad layout the controller's mapping has; set with controller_.
  std::array<bool, kFrameChannels> mapped_{};
  std::string name_;  // as SDL named the device when it was opened
};
