/*
 * Turns the --failsafe text into a mode with values per channel, and builds from these the frame
 * that goes out while the stream is not live. The caller passes in the last frame sent, as nothing
 * is remembered here between calls. When notLiveFrame returns false, frame and fed are left as
 * they were.
 */
#include "failsafe/Failsafe.h"

#include <string_view>

#include "console/Console.h"
#include "failsafe/ChannelItems.h"

namespace joystick_udp {

bool readFailsafe(const char* text, int channels, Failsafe& failsafe, std::string& why) {
  failsafe = Failsafe{};
  // Only the pointer is kept, so the text must outlive failsafe: sayFailsafeFrame prints it later.
  failsafe.text = text;
  const std::string_view all(text);
  if (all == "quiet") {
    return true;
  }
  if (all == "hold") {
    failsafe.mode = Failsafe::Mode::Hold;
    return true;
  }
  // Any other text is read as a list, so "Hold" is refused as not being CHANNEL=VALUE. After a
  // false the mode is already Values and earlier items may be set.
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

bool notLiveFrame(const Failsafe& failsafe, const ChannelFrame& last, ChannelMask lastFed,
                  ChannelFrame& frame, ChannelMask& fed) {
  switch (failsafe.mode) {
    case Failsafe::Mode::Quiet:
      return false;
    case Failsafe::Mode::Hold:
      if (last.empty()) {
        return false;
      }
      frame = last;  // the storage is reused after the first
      fed = lastFed;
      return true;
    case Failsafe::Mode::Values:
      break;
  }
  // With axis2=1000 and no frame sent yet, this gives 24 channels at 1500 except channel 2 at
  // 1000, and fed is 0x4.
  if (last.empty()) {
    frame.assign(kFrameChannels, kChannelNeutral);
  } else {
    frame = last;
  }
  failsafe.apply(frame);
  fed = kNoChannels;
  for (std::size_t channel = 0; channel < failsafe.set.size(); ++channel) {
    if (failsafe.set[channel]) {
      fed |= channelBit(static_cast<int>(channel));
    }
  }
  return true;
}

bool notLiveFrame(const Failsafe& failsafe, const ChannelFrame& last, ChannelFrame& frame) {
  // Takes the mask that the full form must return, which is then dropped; the frame does not
  // depend on either mask.
  ChannelMask fed = kNoChannels;
  return notLiveFrame(failsafe, last, kEveryChannel, frame, fed);
}

void sayFailsafeFrame(const Failsafe& failsafe, const char* when, const char* others) {
  sayLine(ConsoleStream::Output, "Sending the failsafe frame%s: %s, the other channels %s", when,
          failsafe.text, others);
}

}  // namespace joystick_udp
