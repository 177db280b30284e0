#include "joystick/OpenFailures.h"

#include <algorithm>

namespace joystick_udp {

void OpenFailures::startLook() {
  for (Failed& failed : failed_) {
    failed.seen = false;
  }
}

bool OpenFailures::said(SDL_JoystickID instance, const std::string& device) {
  for (Failed& failed : failed_) {
    // A fresh start of SDL gives every device a new instance: the first look after it knows a
    // device that failed by what it is.
    if (failed.instance == instance ||
        (failed.instance == kNoInstance && failed.device == device)) {
      failed.instance = instance;
      failed.seen = true;
      return true;
    }
  }
  return false;
}

void OpenFailures::remember(SDL_JoystickID instance, const std::string& device) {
  failed_.push_back({instance, device, true});
}

void OpenFailures::endLook() {
  failed_.erase(std::remove_if(failed_.begin(), failed_.end(),
                               [](const Failed& failed) { return !failed.seen; }),
                failed_.end());
}

void OpenFailures::freshStart() {
  for (Failed& failed : failed_) {
    failed.instance = kNoInstance;
  }
}

}  // namespace joystick_udp
