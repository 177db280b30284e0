/*
 * Translates channel numbers to names and back, so that a name made for channels 0 to 23 gives the
 * same number again. channelName does not check its range: 24 becomes "button16", which
 * channelNamed refuses.
 */
#include "frame/ChannelNames.h"

#include "frame/ChannelFrame.h"

namespace joystick_udp {

std::string channelName(int channel) {
  return channel < kAxisChannels ? "axis" + std::to_string(channel)
                                 : "button" + std::to_string(channel - kAxisChannels);
}

int channelNamed(std::string_view name) {
  // The number after the prefix: one or two digits, no leading zero, below count; or -1.
  const auto numbered = [name](std::string_view prefix, int count) {
    // Ensures at least one character after the prefix, which the leading zero test below indexes,
    // and at most two, so number stays below 100.
    if (name.substr(0, prefix.size()) != prefix || name.size() == prefix.size() ||
        name.size() > prefix.size() + 2) {
      return -1;
    }
    int number = 0;
    for (const char c : name.substr(prefix.size())) {
      if (c < '0' || c > '9') {
        return -1;
      }
      number = number * 10 + (c - '0');
    }
    const bool leadingZero = name[prefix.size()] == '0' && name.size() > prefix.size() + 1;
    return number < count && !leadingZero ? number : -1;
  };
  const int axis = numbered("axis", kAxisChannels);
  const int button = numbered("button", kButtonChannels);
  // At most one of the two prefixes can match; button3 gives 8 + 3 = 11.
  return axis >= 0 ? axis : button >= 0 ? kAxisChannels + button : -1;
}

}  // namespace joystick_udp
