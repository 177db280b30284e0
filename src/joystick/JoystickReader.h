#pragma once

#include <SDL_joystick.h>

#include <string>

#include "joystick/ChannelFrame.h"

// Owns SDL's joystick subsystem and the first joystick it reports. Call open() once, then
// read() once per pass; read() turns false for good when the joystick is unplugged. The
// destructor closes the joystick and shuts SDL down, whatever open() achieved.
class JoystickReader {
 public:
  JoystickReader() = default;
  ~JoystickReader();
  JoystickReader(const JoystickReader&) = delete;
  JoystickReader& operator=(const JoystickReader&) = delete;

  // Initialises SDL, opens joystick 0 and prints its description; false after printing why not.
  bool open();

  // Fills frame with a fresh sample; false, leaving frame as it was, once no joystick is
  // attached. Allocates only the first time a frame is filled.
  bool read(ChannelFrame& frame);

  const std::string& name() const { return name_; }

 private:
  SDL_Joystick* joystick_ = nullptr;  // null until open() succeeds
  std::string name_;                  // as SDL named the device when it was opened
};
