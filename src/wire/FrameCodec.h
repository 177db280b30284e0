#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "joystick/ChannelFrame.h"

// The frame on the wire, for the sender and for receivers alike: each channel as an unsigned
// 16-bit value, least significant byte first, in channel order, with no header. A full frame is
// kFrameBytes long and goes to port kDestinationPort unless told otherwise.
inline constexpr std::size_t kBytesPerChannel = 2;
inline constexpr std::size_t kFrameBytes = kFrameChannels * kBytesPerChannel;
inline constexpr std::uint16_t kDestinationPort = 1066;

// Writes the frame's channels, at most a full frame of them, to out; returns the bytes written.
std::size_t encodeFrame(const ChannelFrame& frame, unsigned char (&out)[kFrameBytes]);

// What a received datagram holds. Only a datagram of exactly kFrameBytes is a frame; the
// channels of anything else stay 0.
struct DecodedDatagram {
  bool frame = false;
  bool outOfRange = false;  // a frame with a channel outside kChannelMin..kChannelMax
  std::array<std::uint16_t, kFrameChannels> channels{};
};

// Reads size bytes at data, which may be anything a network peer sent; never reads past them.
DecodedDatagram decodeDatagram(const unsigned char* data, std::size_t size);
