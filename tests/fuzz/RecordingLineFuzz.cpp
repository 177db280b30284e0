// libFuzzer target: any line a recording's file may hold, through the header's and the frame's
// readers, for every channel count a recording may carry.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "record/RecordingFormat.h"
#include "wire/FrameCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  const int header = headerChannels(line);
  if (header != 0 && header != 8 && header != 16 && header != 24) {
    __builtin_trap();
  }
  isCommentOrBlank(line);
  for (const int channels : kChannelCounts) {
    std::int64_t nanoseconds = -1;
    std::uint16_t values[kFrameChannels] = {};
    std::string wrong;
    const bool read = readFrameLine(line, channels, nanoseconds, values, wrong);
    // A frame read is one a recording may hold; a line refused says why, in printable text.
    if (read != wrong.empty() || (read && nanoseconds < 0)) {
      __builtin_trap();
    }
    for (int channel = 0; read && channel < channels; ++channel) {
      if (values[channel] < 1000 || values[channel] > 2000) {
        __builtin_trap();
      }
    }
    for (const char c : wrong) {
      if (c < ' ' || c > '~') {
        __builtin_trap();
      }
    }
  }
  return 0;
}
