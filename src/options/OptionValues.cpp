/*
 * Turns option texts into numbers, a loaded key or an opened log. The read functions are silent
 * and leave the caller's port or channel count alone on failure; the take functions say on
 * standard error what was wrong. For those, a null text means the option was not given: they
 * succeed and change nothing.
 */
#include "options/OptionValues.h"

#include <algorithm>
#include <string>

#include "console/Console.h"
#include "keys/Key.h"
#include "wire/FrameCodec.h"

namespace joystick_udp {

bool readWholeNumber(const char* text, long lowest, long highest, long& value) {
  value = 0;
  int digits = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    value = value * 10 + (*text - '0');
    // Stops at the seventh digit, long before value could overflow a 32-bit long; leading zeros
    // count, so "0000080" is refused. Signs and spaces are not digits and fail too.
    if (++digits > 6) {
      return false;
    }
  }
  return digits > 0 && *text == '\0' && value >= lowest && value <= highest;
}

bool readPort(const char* text, std::uint16_t& port) {
  long value = 0;
  // "70000" passes the digit limit but not the upper bound.
  if (!readWholeNumber(text, 1, 65535, value)) {
    return false;
  }
  port = static_cast<std::uint16_t>(value);
  return true;
}

bool readChannelCount(const char* text, int& channels) {
  long value = 0;
  // Being in range is not enough: the number must also be one of kChannelCounts.
  if (!readWholeNumber(text, 0, kFrameChannels, value) ||
      std::find(kChannelCounts.begin(), kChannelCounts.end(), value) == kChannelCounts.end()) {
    return false;
  }
  channels = static_cast<int>(value);
  return true;
}

bool takePort(const char* text, std::uint16_t& port) {
  if (text != nullptr && !readPort(text, port)) {
    sayLine(ConsoleStream::Error, "Invalid port: %s", text);
    return false;
  }
  return true;
}

bool takeChannelCount(const char* text, int& channels) {
  if (text != nullptr && !readChannelCount(text, channels)) {
    sayLine(ConsoleStream::Error, "Invalid channel count: %s (8, 16 or 24)", text);
    return false;
  }
  return true;
}

namespace {

bool sayLog(bool can, const char* path, const std::string& why) {
  if (!can) {
    sayLine(ConsoleStream::Error, "Cannot write the log %s: %s", path, why.c_str());
  }
  return can;
}

}  // namespace

bool takeLog(const char* path, const char* program) {
  std::string why;
  // sayLog() takes why by reference, so it sees the reason openLog() writes, whichever argument is
  // evaluated first.
  return path == nullptr || sayLog(openLog(path, program, why), path, why);
}

bool checkLog(const char* path) {
  std::string why;
  return path == nullptr || sayLog(canOpenLog(path, why), path, why);
}

bool takeKey(const char* path, Key& key) {
  std::string why;
  if (path == nullptr || key.load(path, why)) {
    return true;
  }
  sayLine(ConsoleStream::Error, "Cannot use the key file %s: %s", path, why.c_str());
  return false;
}

int sayWindowsOnly(const char* option, const char* onLinux) {
  sayLine(ConsoleStream::Error, "Option %s is for Windows: on Linux %s", option, onLinux);
  return 1;
}

}  // namespace joystick_udp
