#include "failsafe/Failsafe.h"

#include <string_view>

#include "failsafe/ChannelItems.h"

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
  return readChannelItems(
      all, channels, "CHANNEL=VALUE", "value",
      [&failsafe](int channel, std::string_view name, std::string_view number, std::string& bad) {
        const auto at = static_cast<std::size_t>(channel);
        if (!readChannelValue(name, number, "value", failsafe.values[at], bad)) {
          return false;
        }
        failsafe.set[at] = true;
        return true;
      },
      why);
}

bool makeFailsafeFrame(const Failsafe& failsafe, const ChannelFrame& last, ChannelFrame& frame) {
  if (failsafe.mode == Failsafe::Mode::Quiet || last.empty()) {
    return false;
  }
  frame = last;  // the storage is reused after the first
  failsafe.apply(frame);
  return true;
}
