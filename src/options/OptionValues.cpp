#include "options/OptionValues.h"

#include <algorithm>

#include "wire/FrameCodec.h"

namespace {

// Decimal digits only, at most a few of them, and no more than highest.
bool readNumber(const char* text, long highest, long& value) {
  value = 0;
  int digits = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    value = value * 10 + (*text - '0');
    if (++digits > 6) {
      return false;
    }
  }
  return digits > 0 && *text == '\0' && value <= highest;
}

}  // namespace

bool readPort(const char* text, std::uint16_t& port) {
  long value = 0;
  if (!readNumber(text, 65535, value) || value < 1) {
    return false;
  }
  port = static_cast<std::uint16_t>(value);
  return true;
}

bool readChannelCount(const char* text, int& channels) {
  long value = 0;
  if (!readNumber(text, kFrameChannels, value) ||
      std::find(kChannelCounts.begin(), kChannelCounts.end(), value) == kChannelCounts.end()) {
    return false;
  }
  channels = static_cast<int>(value);
  return true;
}
