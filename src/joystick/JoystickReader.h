#pragma once

#include <SDL_gamecontroller.h>
#include <SDL_joystick.h>

#include <array>
#include <string>
#include <vector>

#include "joystick/ChannelFrame.h"
#include "joystick/DeviceChoice.h"
#include "joystick/DeviceNews.h"

// Owns SDL's joystick subsystem and the controller it opens. Call open() (or list()) once, or
// start() and then openAvailable() or awaitController() to wait for the controller; then read()
// once per pass. read() turns false when the controller is unplugged; close() it then, and wait
// for the next. The destructor closes the controller and shuts SDL down, whatever was achieved.
class JoystickReader {
 public:
  JoystickReader() = default;
  ~JoystickReader();
  JoystickReader(const JoystickReader&) = delete;
  JoystickReader& operator=(const JoystickReader&) = delete;

  // Initialises SDL, opens the chosen controller (joystick 0 by default) and prints its
  // description; false after printing why not.
  bool open(const JoystickChoice& choice = {});

  // Initialises SDL and everything the choice asks for (the gamepad layer, mappings), and keeps
  // the choice; false after printing why not.
  bool start(const JoystickChoice& choice);

  // After start(): opens the first controller plugged in now that the choice takes and prints
  // the usual lines; false when there is none. A controller it cannot take (no gamepad mapping,
  // or it fails to open) is passed over for as long as it stays plugged in, and said so once.
  bool openAvailable();

  // After start(): prints that it waits, then looks every kLookMs for a controller the choice
  // takes, and opens it. Returns once one is open; only a signal ends the wait otherwise.
  void awaitController();

  // Closes the controller, for instance once read() has found it unplugged.
  void close();

  // Initialises SDL and prints one line per controller it sees; false after printing why
  // there is none.
  bool list(const JoystickChoice& choice);

  // Fills frame with a fresh sample; false, leaving frame as it was, once no controller is
  // attached. Allocates only the first time a frame is filled.
  bool read(ChannelFrame& frame);

  const std::string& name() const { return name_; }

  // How often a wait looks for a controller: well within the quarter of a second a plugged-in
  // controller may take to send, at a cost too small to see.
  static constexpr Uint32 kLookMs = 100;

 private:
  bool chosen(int index) const;  // the controller at index is one the choice names
  bool openAt(int index);        // false after printing why
  bool openGamepad(int index);
  void describe();
  void readGamepad(std::uint16_t* channels);

  JoystickChoice choice_;                     // set by start()
  SDL_Joystick* joystick_ = nullptr;          // null until a controller is open
  SDL_GameController* controller_ = nullptr;  // set only for a controller read as a gamepad
  // Which channels of the gamepad layout the controller's mapping has; set with controller_.
  std::array<bool, kFrameChannels> mapped_{};
  std::vector<std::string> passedOver_;  // controllers openAvailable() will not take
  std::string name_;                     // as SDL named the device when it was opened
};
