/*
 * Spots datagrams sized for another channel count and says each such count once.
 */
#include "monitor/SizeHints.h"

#include "console/Console.h"
#include "monitor/Display.h"
#include "wire/FrameCodec.h"

namespace joystick_udp {

int SizeHints::otherFrame(std::size_t size) const {
  const int channels = channelsOfSize(size);
  return channels != channels_ ? channels : 0;
}

void SizeHints::say(std::size_t size) {
  const int channels = otherFrame(size);
  // 16 channels take place 2; a size without a hint gives 0 and goes no further.
  const std::size_t at = static_cast<std::size_t>(channels / 8);
  if (channels != 0 && !said_[at]) {
    said_[at] = true;
    sayLine(ConsoleStream::Error, "%s", sizeHint(channels).c_str());
  }
}

}  // namespace joystick_udp
