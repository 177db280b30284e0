#pragma once

#include <string>

namespace joystick_udp {

// Text as Windows' wide calls take and give it, for the programs' Windows files only: UTF-8 to
// UTF-16 and back, and the system's own words for an error code, in UTF-8 as every line is.

std::wstring wideText(const std::string& text);
std::string utf8Text(const std::wstring& text);

// The system's message for the code, on one line without its full stop; "error <code>" where
// it has none.
std::string systemReason(unsigned long code);

}  // namespace joystick_udp
