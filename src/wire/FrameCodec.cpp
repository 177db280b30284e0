#include "wire/FrameCodec.h"

#include <algorithm>

std::size_t encodeFrame(const ChannelFrame& frame, unsigned char (&out)[kFrameBytes]) {
  const std::size_t channels = std::min<std::size_t>(frame.size(), kFrameChannels);
  for (std::size_t i = 0; i < channels; ++i) {
    out[2 * i] = static_cast<unsigned char>(frame[i] & 0xFF);
    out[2 * i + 1] = static_cast<unsigned char>(frame[i] >> 8);
  }
  return channels * kBytesPerChannel;
}

DecodedDatagram decodeDatagram(const unsigned char* data, std::size_t size) {
  DecodedDatagram decoded;
  if (size != kFrameBytes) {
    return decoded;
  }
  decoded.frame = true;
  for (std::size_t i = 0; i < decoded.channels.size(); ++i) {
    const auto value = static_cast<std::uint16_t>(data[2 * i] | data[2 * i + 1] << 8);
    decoded.channels[i] = value;
    decoded.outOfRange = decoded.outOfRange || value < kChannelMin || value > kChannelMax;
  }
  return decoded;
}
