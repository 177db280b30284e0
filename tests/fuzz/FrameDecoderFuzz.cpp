// libFuzzer target: any bytes a peer may send, through the decoder and both of the monitor's
// ways of showing them.

#include <cstddef>
#include <cstdint>
#include <string>

#include "monitor/Display.h"
#include "wire/FrameCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const DecodedDatagram decoded = decodeDatagram(data, size);
  if (decoded.frame != (size == kFrameBytes)) {
    __builtin_trap();
  }
  char line[kPlainLineCapacity];
  const std::size_t length = plainLine(line, 1.0, "255.255.255.255:65535", size, decoded);
  ScreenFacts facts;
  facts.haveFrame = decoded.frame;
  facts.channels = decoded.channels;
  const std::string screen = screenText(facts);
  // The line always ends whole, within its room.
  if (length == 0 || length >= kPlainLineCapacity || line[length - 1] != '\n' || screen.empty()) {
    __builtin_trap();
  }
  return 0;
}
