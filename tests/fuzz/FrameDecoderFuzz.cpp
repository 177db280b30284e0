// libFuzzer target: any bytes a peer may send, through the decoder and both of the monitor's
// ways of showing them, for every channel count a datagram may carry.

#include <cstddef>
#include <cstdint>
#include <string>

#include "monitor/Display.h"
#include "wire/FrameCodec.h"

using namespace joystick_udp;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  for (const int channels : kChannelCounts) {
    const DecodedDatagram decoded = decodeDatagram(data, size, channels);
    if (decoded.frame != (size == static_cast<std::size_t>(channels) * kBytesPerChannel)) {
      __builtin_trap();
    }
    char line[kPlainLineCapacity];
    const std::size_t length = plainLine(line, 1000, "255.255.255.255:65535", size, decoded);
    ScreenFacts facts;
    facts.haveFrame = decoded.frame;
    facts.channels = decoded.channels;
    facts.channelCount = channels;
    const std::string screen = screenText(facts);
    // The line always ends whole, within its room.
    if (length == 0 || length >= kPlainLineCapacity || line[length - 1] != '\n' || screen.empty()) {
      __builtin_trap();
    }
  }
  return 0;
}
