// libFuzzer target: any bytes a peer may send, read as MAVLink, and the monitor's line of them.

#include <cstddef>
#include <cstdint>

#include "mavlink/MavlinkCodec.h"
#include "monitor/Display.h"
#include "monitor/MavlinkReader.h"

using namespace joystick_udp;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  MavlinkMessage message;
  const MavlinkRead read = decodeMavlink(data, size, message);
  // The length is held to its limit only when the bytes were recognised as MAVLink.
  if (read != MavlinkRead::NotMavlink && message.length > kMavlinkLongestPayload) {
    __builtin_trap();
  }
  // One reader lasts for the whole process, so whatever it keeps from earlier inputs meets the
  // later ones.
  static MavlinkReader reader;
  ReceivedDatagram datagram;
  datagram.size = size;
  for (std::size_t i = 0; i < size && i < sizeof datagram.bytes; ++i) {
    datagram.bytes[i] = data[i];
  }
  char line[kPlainLineCapacity];
  const std::size_t length =
      mavlinkLine(line, 1000, "255.255.255.255:65535", size, reader.take(datagram));
  // Length zero is tested first, because line[length - 1] would otherwise read before the buffer.
  if (length == 0 || length >= kPlainLineCapacity || line[length - 1] != '\n') {
    __builtin_trap();
  }
  return 0;
}
