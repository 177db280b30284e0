/*
 * Converts channel frames to and from little-endian bytes, one datagram to a frame.
 */
#include "net/FrameCodec.h"

void encodeFrame(const ChannelFrame& frame, unsigned char* out) {
  for (const std::uint16_t channel : frame) {
    *out++ = static_cast<unsigned char>(channel & 0xFF);
    *out++ = static_cast<unsigned char>(channel >> 8);
  }
}

DecodedDatagram decodeDatagram(const unsigned char* data, std::size_t size) {
  DecodedDatagram decoded;
  if (size != kFrameBytes) {
    return decoded;
  }
  decoded.frame = true;
  for (std::size_t i = 0; i < decoded.channels.size(); ++i) {
    // The low byte comes first: the bytes DC 05 give 0x05DC, which is 1500.
    const auto value = static_cast<std::uint16_t>(data[2 * i] | data[2 * i + 1] << 8);
    decoded.channels[i] = value;
    // One channel out of range marks the whole frame, yet each value is still stored.
    decoded.outOfRange = decoded.outOfRange || value < kChannelMin || value > kChannelMax;
  }
  return decoded;
}
