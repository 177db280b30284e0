#pragma once

#include <cstdint>
#include <vector>

namespace joystick_udp {

// One sample of the joystick in the form the receiver gets it. After a successful read it
// holds kFrameChannels values: channels 0-7 carry axes 0-7 (and with --hats the hats, in the
// ones the axes leave free), channels 8-23 buttons 0-15, every value lies in
// kChannelMin..kChannelMax and kChannelNeutral means "no input". The caller owns
// the frame and reuses it, so its storage is allocated once.
using ChannelFrame = std::vector<std::uint16_t>;

inline constexpr int kFrameChannels = 24;
inline constexpr int kAxisChannels = 8;
inline constexpr int kButtonChannels = kFrameChannels - kAxisChannels;

// Which channels of a frame carry an input (bit i: channel i). A channel without one reads 1500 in
// the frame; over MAVLink it is left to the vehicle's own radio, which an override of any value
// would take it from.
using ChannelMask = std::uint32_t;
inline constexpr ChannelMask kNoChannels = 0;
inline constexpr ChannelMask kEveryChannel = (ChannelMask{1} << kFrameChannels) - 1;
constexpr ChannelMask channelBit(int channel) { return ChannelMask{1} << channel; }
constexpr bool carries(ChannelMask mask, int channel) { return (mask & channelBit(channel)) != 0; }
// The first count channels, as a recording of so many holds them.
constexpr ChannelMask firstChannels(int count) {
  return count >= kFrameChannels ? kEveryChannel : count <= 0 ? kNoChannels : channelBit(count) - 1;
}

inline constexpr std::uint16_t kChannelMin = 1000;
inline constexpr std::uint16_t kChannelNeutral = 1500;
inline constexpr std::uint16_t kChannelMax = 2000;

// Maps an axis position onto 1000..1999 with truncating division: -32768 gives 1000, 0 gives
// 1500, 32767 gives 1999. An axis never reaches 2000.
constexpr std::uint16_t axisToChannel(std::int16_t position) {
  return static_cast<std::uint16_t>(kChannelMin + ((position + 32768) * 1000) / 65536);
}

// Maps a trigger, 0 (released) to 32767 (fully pressed), onto 1000..1999 the same way; SDL
// gives no negative trigger value, and one would read as released.
constexpr std::uint16_t triggerToChannel(std::int16_t position) {
  return static_cast<std::uint16_t>(kChannelMin + ((position < 0 ? 0 : position) * 1000) / 32768);
}

constexpr std::uint16_t buttonToChannel(bool pressed) {
  return pressed ? kChannelMax : kChannelMin;
}

// A hat's position, as SDL gives it: a mask of these, diagonals setting two.
inline constexpr std::uint8_t kHatUp = 0x01;
inline constexpr std::uint8_t kHatRight = 0x02;
inline constexpr std::uint8_t kHatDown = 0x04;
inline constexpr std::uint8_t kHatLeft = 0x08;

// A hat fills two channels: left and right (left 1000, centre 1500, right 2000), then up and down
// (up 1000, down 2000). A mask that says both ways at once, which no hat gives, reads as centred.
constexpr std::uint16_t hatToLeftRight(std::uint8_t position) {
  const bool left = (position & kHatLeft) != 0;
  const bool right = (position & kHatRight) != 0;
  return left == right ? kChannelNeutral : left ? kChannelMin : kChannelMax;
}
constexpr std::uint16_t hatToUpDown(std::uint8_t position) {
  const bool up = (position & kHatUp) != 0;
  const bool down = (position & kHatDown) != 0;
  return up == down ? kChannelNeutral : up ? kChannelMin : kChannelMax;
}

}  // namespace joystick_udp
