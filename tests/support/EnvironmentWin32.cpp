/*
 * Reads the old value before _putenv_s replaces it, and the destructor writes that value back or
 * removes a variable that was not there.
 */
#include <cstdlib>

#include "support/Environment.h"

namespace joystick_udp {

ScopedVariable::ScopedVariable(const char* name, const std::string& value) : name_(name) {
  if (const char* was = std::getenv(name); was != nullptr) {
    had_ = true;
    before_ = was;
  }
  _putenv_s(name, value.c_str());
}

// An empty value removes the variable.
ScopedVariable::~ScopedVariable() { _putenv_s(name_.c_str(), had_ ? before_.c_str() : ""); }

}  // namespace joystick_udp
