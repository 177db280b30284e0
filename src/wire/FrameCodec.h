#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "frame/ChannelFrame.h"

namespace joystick_udp {

// The frame on the wire, for the sender and for receivers alike: each channel as an unsigned
// 16-bit value, least significant byte first, in channel order, with no header. A full frame is
// kFrameBytes long; a datagram may carry only the first 8 or 16 channels instead, for receivers
// of that many (--channels). It goes to port kDestinationPort unless told otherwise (--port).
inline constexpr std::size_t kBytesPerChannel = 2;
inline constexpr std::size_t kFrameBytes = kFrameChannels * kBytesPerChannel;
inline constexpr std::uint16_t kDestinationPort = 1066;

// The channel counts a datagram may carry.
inline constexpr std::array<int, 3> kChannelCounts{8, 16, 24};

// Writes the first channels of the frame, at most so many and at most a full frame of them, to
// out, which holds kFrameBytes; returns the bytes written.
std::size_t encodeFrameAt(const ChannelFrame& frame, int channels, unsigned char* out);
inline std::size_t encodeFrame(const ChannelFrame& frame, int channels,
                               unsigned char (&out)[kFrameBytes]) {
  return encodeFrameAt(frame, channels, out);
}
inline std::size_t encodeFrame(const ChannelFrame& frame, unsigned char (&out)[kFrameBytes]) {
  return encodeFrame(frame, kFrameChannels, out);
}

// What a received datagram holds. Only a datagram of exactly the bytes of the channels asked
// for is a frame; its channels past those, and all of anything else, stay 0.
struct DecodedDatagram {
  bool frame = false;
  bool outOfRange = false;  // a frame with a channel outside kChannelMin..kChannelMax
  int count = 0;            // the channels a frame holds
  std::array<std::uint16_t, kFrameChannels> channels{};
};

// Reads size bytes at data, which may be anything a network peer sent, as a datagram of so many
// channels (one of kChannelCounts); never reads past them.
DecodedDatagram decodeDatagram(const unsigned char* data, std::size_t size,
                               int channels = kFrameChannels);

// The channels a frame of this many bytes carries, one of kChannelCounts; 0 for a size that is
// no frame's.
int channelsOfSize(std::size_t size);

}  // namespace joystick_udp
