// libFuzzer target: any bytes a peer may send, through the decoder and both of the monitor's
// ways of showing them.

#include <cstddef>
#include <cstdint>
#include <string>

#include "monitor/Display.h"
#include "net/FrameCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const DecodedDatagram decoded = decodeDatagram(data, size);
  if (decoded.frame != (size == kFrameBytes)) {
    __builtin_trap();
  }
  const std::string line = plainLine(1.0, "127.0.0.1:1", size, decoded);
  ScreenFacts facts;
  facts.channels = decoded.channels;
  const std::string screen = screenText(facts);
  if (line.empty() || screen.empty()) {
    __builtin_trap();
  }
  return 0;
}
