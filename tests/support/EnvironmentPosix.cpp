/*
 * Saves a variable's old value before overwriting it, then restores it on destruction; the flag
 * keeps a variable set to empty distinct from an unset one.
 */
#include <cstdlib>

#include "support/Environment.h"

namespace joystick_udp {

ScopedVariable::ScopedVariable(const char* name, const std::string& value) : name_(name) {
  if (const char* was = std::getenv(name); was != nullptr) {
    had_ = true;
    before_ = was;
  }
  setenv(name, value.c_str(), 1);
}

ScopedVariable::~ScopedVariable() {
  if (had_) {
    setenv(name_.c_str(), before_.c_str(), 1);
  } else {
    unsetenv(name_.c_str());
  }
}

}  // namespace joystick_udp
