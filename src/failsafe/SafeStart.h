#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "frame/ChannelFrame.h"

namespace joystick_udp {

// --safe-start: channels that must read inside a range before a controller's frames go out, as
// a radio's throttle warning holds the link back until the throttle is low. Named as --failsafe
// names them, each with a range LOW..HIGH within 1000..2000 (axis2=1000..1100).
struct SafeStart {
  std::array<bool, kFrameChannels> set{};  // the channels named
  std::array<std::uint16_t, kFrameChannels> low{};
  std::array<std::uint16_t, kFrameChannels> high{};

  bool any() const;
  // Every channel named reads inside its range in the frame.
  bool inside(const ChannelFrame& frame) const;
  // What the frame's channels outside their ranges are to come to, for a line: "axis2 to come to
  // 1000..1100 (now 1999), button3 to 1000..1000 (now 2000)".
  std::string outside(const ChannelFrame& frame) const;
};

// Reads --safe-start's text: CHANNEL=LOW..HIGH[,CHANNEL=LOW..HIGH...], each channel once and
// among the first channels a datagram carries. false with why not, in words ("axis2's range
// 1100..1000 goes down", "axis9 is no channel: ...").
bool readSafeStart(const char* text, int channels, SafeStart& safeStart, std::string& why);

}  // namespace joystick_udp
