/*
 * Splits a comma-separated list into CHANNEL=TEXT items, resolves each name to a channel and hands
 * the text to a callback, which can read numbers from it with readChannelValue. The walk stops at
 * the first fault and leaves its words in why. Whatever the callback stored for earlier items
 * stays stored after a false.
 */
#include "failsafe/ChannelItems.h"

#include <algorithm>
#include <array>

#include "frame/ChannelFrame.h"
#include "frame/ChannelNames.h"

namespace joystick_udp {

bool readChannelItems(std::string_view list, int channels, const char* form, const char* textName,
                      const ChannelItem& take, std::string& why) {
  std::array<bool, kFrameChannels> given{};
  // With <=, an empty list and a trailing comma both yield one more, empty item, which is refused.
  // After the last item comma equals the size, so start becomes size + 1 and the loop ends.
  for (std::size_t start = 0; start <= list.size();) {
    const std::size_t comma = std::min(list.find(',', start), list.size());
    const std::string_view item = list.substr(start, comma - start);
    start = comma + 1;
    const std::size_t equals = item.find('=');
    if (equals == std::string_view::npos) {
      why = item.empty() ? "an empty item" : std::string(item) + " is not " + form;
      return false;
    }
    const std::string_view name = item.substr(0, equals);
    if (name.empty()) {
      why = std::string(item) + " names no channel";
      return false;
    }
    const int channel = channelNamed(name);
    if (channel < 0) {
      why = std::string(name) + " is no channel: they are " + kChannelNamesRange;
      return false;
    }
    const std::string_view text = item.substr(equals + 1);
    if (text.empty()) {
      why = std::string(name) + " has no " + textName;
      return false;
    }
    // The text is taken before the duplicate and --channels checks, so a bad value is reported
    // ahead of those, and a repeated channel may have replaced its first value by the time the
    // list is refused.
    if (!take(channel, name, text, why)) {
      return false;
    }
    const auto at = static_cast<std::size_t>(channel);
    if (given[at]) {
      why = std::string(name) + " is given twice";
      return false;
    }
    if (channel >= channels) {
      why = std::string(name) + " is not sent with --channels " + std::to_string(channels);
      return false;
    }
    given[at] = true;
  }
  return true;
}

bool readChannelValue(std::string_view name, std::string_view text, const char* what,
                      std::uint16_t& value, std::string& why) {
  if (text.empty()) {
    why = std::string(name) + "'s " + what + " is missing";
    return false;
  }
  long number = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') {
      why = std::string(name) + "'s " + what + " '" + std::string(text) + "' is not a whole number";
      return false;
    }
    // Capping each step keeps a long run of digits from overflowing: 99999999 stays at 100000 and
    // fails the range check, while 0001500 still reads as 1500.
    number = std::min(number * 10 + (c - '0'), 100000L);  // held at a bound past 2000
  }
  if (number < kChannelMin || number > kChannelMax) {
    why = std::string(name) + "'s " + what + " " + std::string(text) + " is outside 1000..2000";
    return false;
  }
  value = static_cast<std::uint16_t>(number);
  return true;
}

}  // namespace joystick_udp
