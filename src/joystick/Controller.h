#pragma once

#include <SDL_gamecontroller.h>
#include <SDL_joystick.h>

#include <string>

#include "frame/ChannelFrame.h"
#include "frame/ControllerInputs.h"
#include "joystick/DeviceChoice.h"

namespace joystick_udp {

// One controller of the reader's choices, and the device open for it: chosen as its choice says
// (DeviceChoice.h), opened as a joystick or as a gamepad, described as it opens (its lines, and its
// inputs at rest with what it has), sampled each pass as far as the frame's layout and its choice
// read it, and closed. It says its own lines, with a profile's name for it after them. It owns the
// SDL handles it opens, which the destructor closes; SDL runs while it lives.
class Controller {
 public:
  explicit Controller(const JoystickChoice& choice = {}) : choice_(choice) {}
  ~Controller() { close(); }
  Controller(Controller&& other) noexcept;
  Controller& operator=(Controller&&) = delete;
  Controller(const Controller&) = delete;
  Controller& operator=(const Controller&) = delete;

  const JoystickChoice& choice() const { return choice_; }
  void readAsGamepad(bool gamepad) { choice_.gamepad = gamepad; }
  bool isOpen() const { return joystick_ != nullptr; }
  bool attached() const;
  // The device at index is one the choice names; the open device is the one SDL gave instance.
  bool chosen(int index) const;
  bool holds(SDL_JoystickID instance) const;

  // Opens the device at index; false, after saying why where tell is set.
  bool open(int index, bool tell);
  // Says what was opened, and sets the inputs at rest with what it has: first, the controller
  // whose inputs the frame's layout reads (and, with --hats, whose hats it places).
  void sayOpened(bool first, ControllerInputs& inputs);
  void sample(ControllerInputs& inputs) const;
  void close();
  // An optional controller gone: said, closed, its inputs at rest and none; what a profile
  // latched of it waits for it to come back.
  void lose(ControllerInputs& inputs);

  // A look for it begins: the devices that fail to open in it are said by failedToOpen().
  void lookBegins() { failing_.clear(); }
  void failedToOpen(const char* name);
  // Says what it waits for, once each time that changes.
  void sayWaiting();
  void waitingSaid() { waiting_ = Waiting::No; }
  void sayNoMapping(const char* name) const;
  // The text with the profile's name for the controller after it, if it has one.
  std::string labelled(const std::string& text) const;
  // As SDL named the device when it was opened.
  const std::string& name() const { return name_; }

 private:
  enum class Waiting { No, ForPlug, ForOpen };  // what the wait last said

  bool openGamepad(int index, bool tell);
  void placeHats(int axes, int hats);  // says where each hat goes

  JoystickChoice choice_;
  SDL_Joystick* joystick_ = nullptr;          // null until a controller is open
  SDL_GameController* controller_ = nullptr;  // set only for a controller read as a gamepad
  ChannelMask mapped_ = kNoChannels;          // the gamepad layout's channels its mapping has
  int axes_ = 0;  // what each pass reads: as far as the layout and the choice read, and it has
  int buttons_ = 0;
  int hats_ = 0;
  std::string failing_;      // the first device that failed to open in the last look, or ""
  std::string failingSaid_;  // the one the last "Trying again" line named
  Waiting waiting_ = Waiting::No;
  std::string name_;
  std::string last_;  // the last controller opened here: its GUID, name and serial number
};

// What the "Opened joystick" line shows for a device that SDL gives no name.
inline constexpr const char* kUnnamedJoystick = "(no name)";

}  // namespace joystick_udp
