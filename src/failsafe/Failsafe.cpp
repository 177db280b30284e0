#include "failsafe/Failsafe.h"

#include <algorithm>
#include <string_view>

#include "frame/ChannelNames.h"

namespace {

// A whole number, leading zeros allowed, into value (held at a bound past 2000); false for
// anything else.
bool readWholeNumber(std::string_view text, long& value) {
  value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') {
      return false;
    }
    value = std::min(value * 10 + (c - '0'), 100000L);
  }
  return !text.empty();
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
    if (name.empty()) {
      why = std::string(item) + " names no channel";
      return false;
    }
    const int channel = channelNamed(name);
    if (channel < 0) {
      why = std::string(name) + " is no channel: they are " + kChannelNamesRange;
      return false;
    }
    const std::string_view number = item.substr(equals + 1);
    if (number.empty()) {
      why = std::string(name) + " has no value";
      return false;
    }
    long value = 0;
    if (!readWholeNumber(number, value)) {
      why = std::string(name) + "'s value '" + std::string(number) + "' is not a whole number";
      return false;
    }
    if (value < kChannelMin || value > kChannelMax) {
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

bool makeFailsafeFrame(const Failsafe& failsafe, const ChannelFrame& last, ChannelFrame& frame) {
  if (failsafe.mode == Failsafe::Mode::Quiet || last.empty()) {
    return false;
  }
  frame = last;  // the storage is reused after the first
  failsafe.apply(frame);
  return true;
}
