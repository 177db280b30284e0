#pragma once

#include <string>

namespace joystick_udp {

// Sets an environment variable for the test's own process while it lives, and puts back what was
// there when it goes. One file per system.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const std::string& value);
  ~ScopedVariable();
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  std::string name_;
  bool had_ = false;
  std::string before_;
};

}  // namespace joystick_udp
