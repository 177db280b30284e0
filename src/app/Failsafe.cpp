#include "app/Failsafe.h"

#include <algorithm>
#include <string_view>

namespace {

// The channel a name stands for, or -1.
int channelNamed(std::string_view name) {
  const auto numbered = [name](std::string_view prefix, int count) {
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
  return axis >= 0 ? axis : button >= 0 ? kAxisChannels + button : -1;
}

}  // namespace

bool readFailsafe(const char* text, int channels, Failsafe& failsafe, std::string& why) {
  failsafe = Failsafe{};
  failsafe.text = text;
  const std::string_view all(text);
  if (all == "quiet") {
    return true;
  }
  if (all == "hold") {
    failsafe.mode = Failsafe::Mode::Hold;
    return true;
  }
  failsafe.mode = Failsafe::Mode::Values;
  for (std::size_t start = 0; start <= all.size();) {
    const std::size_t comma = std::min(all.find(',', start), all.size());
    const std::string_view item = all.substr(start, comma - start);
    start = comma + 1;
    const std::size_t equals = item.find('=');
    if (equals == std::string_view::npos) {
      why = item.empty() ? "an empty item" : std::string(item) + " is not CHANNEL=VALUE";
      return false;
    }
    const std::string_view name = item.substr(0, equals);
    const int channel = channelNamed(name);
    if (channel < 0) {
      why = std::string(name) + " is no channel";
      return false;
    }
    const std::string_view number = item.substr(equals + 1);
    long value = 0;
    bool digits = !number.empty() && number.size() <= 5;
    for (const char c : number) {
      digits = digits && c >= '0' && c <= '9';
      value = value * 10 + (c - '0');
    }
    if (number.empty()) {
      why = std::string(name) + " has no value";
      return false;
    }
    if (!digits || value < kChannelMin || value > kChannelMax) {
      why = std::string(name) + "'s value " + std::string(number) + " is outside 1000..2000";
      return false;
    }
    const auto at = static_cast<std::size_t>(channel);
    if (failsafe.set[at]) {
      why = std::string(name) + " is given twice";
      return false;
    }
    if (channel >= channels) {
      why = std::string(name) + " is not sent with --channels " + std::to_string(channels);
      return false;
    }
    failsafe.set[at] = true;
    failsafe.values[at] = static_cast<std::uint16_t>(value);
  }
  return true;
}
