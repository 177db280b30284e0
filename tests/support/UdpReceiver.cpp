/*
 * Holds the parts of the receiver that need no system calls, and builds expected wire bytes by
 * hand so tests can compare without the codec.
 */
#include "support/UdpReceiver.h"

namespace joystick_udp {

std::vector<Datagram> UdpReceiver::drain() {
  std::vector<Datagram> all;
  while (auto datagram = receive(std::chrono::milliseconds(0))) {
    all.push_back(std::move(*datagram));
  }
  return all;
}

std::vector<unsigned char> wireBytes(const std::vector<std::uint16_t>& channels) {
  std::vector<unsigned char> bytes;
  for (const std::uint16_t channel : channels) {
    // Low byte first: 1500 is 5 * 256 + 220, so it gives 0xDC, 0x05.
    bytes.push_back(static_cast<unsigned char>(channel % 256));
    bytes.push_back(static_cast<unsigned char>(channel / 256));
  }
  return bytes;
}

std::vector<unsigned char> frameBytes(std::uint16_t first, std::uint16_t rest) {
  std::vector<std::uint16_t> channels(kFrameChannels, rest);
  channels[0] = first;
  return wireBytes(channels);
}

}  // namespace joystick_udp
