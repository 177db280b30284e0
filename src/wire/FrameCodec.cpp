/*
 * Turns channel values into little-endian byte pairs and back by masks and shifts, so the host's
 * own byte order plays no part. Both directions limit the channel count to 0..kFrameChannels
 * before they touch an array, and the size alone, never the content, decides whether bytes are a
 * frame.
 */
#include "wire/FrameCodec.h"

#include <algorithm>

namespace joystick_udp {

std::size_t encodeFrameAt(const ChannelFrame& frame, int channels, unsigned char* out) {
  // A negative count becomes 0 before the cast, which would otherwise turn it into a huge one.
  const std::size_t count = std::min({frame.size(), static_cast<std::size_t>(std::max(channels, 0)),
                                      static_cast<std::size_t>(kFrameChannels)});
  // Through a pointer of its own: a store to out may alias the vector's own members, which
  // the compiler would otherwise read again after every byte.
  const std::uint16_t* const values = frame.data();
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint16_t value = values[i];
    out[2 * i] = static_cast<unsigned char>(value & 0xFF);
    out[2 * i + 1] = static_cast<unsigned char>(value >> 8);
  }
  return count * kBytesPerChannel;
}

DecodedDatagram decodeDatagram(const unsigned char* data, std::size_t size, int channels) {
  DecodedDatagram decoded;
  const auto count = static_cast<std::size_t>(std::clamp(channels, 0, kFrameChannels));
  // Zero channels are refused by themselves: an empty datagram would otherwise match 0 * 2 bytes
  // and pass as a frame.
  if (count == 0 || size != count * kBytesPerChannel) {
    return decoded;
  }
  decoded.frame = true;
  decoded.count = static_cast<int>(count);
  for (std::size_t i = 0; i < count; ++i) {
    const auto value = static_cast<std::uint16_t>(data[2 * i] | data[2 * i + 1] << 8);
    decoded.channels[i] = value;
    decoded.outOfRange = decoded.outOfRange || value < kChannelMin || value > kChannelMax;
  }
  return decoded;
}

int channelsOfSize(std::size_t size) {
  for (const int channels : kChannelCounts) {
    if (size == static_cast<std::size_t>(channels) * kBytesPerChannel) {
      return channels;
    }
  }
  return 0;
}

}  // namespace joystick_udp
