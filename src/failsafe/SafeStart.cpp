/*
 * Reads the ranges of --safe-start and tests frames against them. The list's syntax is left to
 * readChannelItems, with a callback that splits each range and stores its bounds. inside() gives
 * the decision and outside() the words for it, both looking only at channels marked in set.
 */
#include "failsafe/SafeStart.h"

#include <algorithm>
#include <string_view>

#include "failsafe/ChannelItems.h"
#include "frame/ChannelNames.h"

namespace joystick_udp {

bool SafeStart::any() const { return std::find(set.begin(), set.end(), true) != set.end(); }

bool SafeStart::inside(const ChannelFrame& frame) const {
  for (std::size_t channel = 0; channel < set.size(); ++channel) {
    // A named channel beyond the frame's end counts as not inside, so an empty frame passes only
    // when no channel is named. outside() skips such channels, having no reading to show for them.
    if (set[channel] && (channel >= frame.size() || frame[channel] < low[channel] ||
                         frame[channel] > high[channel])) {
      return false;
    }
  }
  return true;
}

std::string SafeStart::outside(const ChannelFrame& frame) const {
  std::string text;
  for (std::size_t channel = 0; channel < set.size() && channel < frame.size(); ++channel) {
    if (set[channel] && (frame[channel] < low[channel] || frame[channel] > high[channel])) {
      // Both tests of text.empty() see the text before this item is appended, so only the first
      // item goes without a comma and says "to come to".
      text += (text.empty() ? "" : ", ") + channelName(static_cast<int>(channel)) +
              (text.empty() ? " to come to " : " to ") + std::to_string(low[channel]) + ".." +
              std::to_string(high[channel]) + " (now " + std::to_string(frame[channel]) + ")";
    }
  }
  return text;
}

bool readSafeStart(const char* text, int channels, SafeStart& safeStart, std::string& why) {
  safeStart = SafeStart{};
  return readChannelItems(
      text, channels, "CHANNEL=LOW..HIGH", "range",
      [&safeStart](int channel, std::string_view name, std::string_view range, std::string& bad) {
        // The split is at the first "..", so 1000...1100 leaves ".1100" as the highest value,
        // which is refused as not a whole number.
        const std::size_t dots = range.find("..");
        if (dots == std::string_view::npos) {
          bad = std::string(name) + "'s range " + std::string(range) + " is not LOW..HIGH";
          return false;
        }
        const auto at = static_cast<std::size_t>(channel);
        if (!readChannelValue(name, range.substr(0, dots), "lowest", safeStart.low[at], bad) ||
            !readChannelValue(name, range.substr(dots + 2), "highest", safeStart.high[at], bad)) {
          return false;
        }
        // Equal bounds are allowed: 1000..1000 asks for exactly 1000, which is a released button.
        if (safeStart.low[at] > safeStart.high[at]) {
          bad = std::string(name) + "'s range " + std::string(range) + " goes down";
          return false;
        }
        safeStart.set[at] = true;
        return true;
      },
      why);
}

}  // namespace joystick_udp
