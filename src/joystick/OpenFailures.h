#pragma once

#include <SDL_joystick.h>

#include <string>
#include <vector>

namespace joystick_udp {

// The controllers that failed to open and were said to: each is said once and tried again at
// every look while it stays plugged in, across fresh starts of SDL too, and forgotten once a look
// no longer sees it (plugged in again, it is a new controller). Call startLook() before a look,
// told() for each device it tries and remember() for each that fails, endLook() after.
class OpenFailures {
 public:
  void startLook();
  // Whether the device (its instance, and what it is: its GUID, name and path) failed before and
  // was said; it is seen in this look.
  bool said(SDL_JoystickID instance, const std::string& device);
  void remember(SDL_JoystickID instance, const std::string& device);
  void endLook();
  // SDL started afresh: every device has a new instance, and is known by what it is at the next
  // look.
  void freshStart();
  void clear() { failed_.clear(); }

 private:
  static constexpr SDL_JoystickID kNoInstance = -1;
  struct Failed {
    SDL_JoystickID instance;  // kNoInstance from a fresh start of SDL to the next look
    std::string device;
    bool seen;  // in the latest look
  };
  std::vector<Failed> failed_;
};

}  // namespace joystick_udp
