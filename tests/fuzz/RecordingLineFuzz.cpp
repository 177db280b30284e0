// libFuzzer target: any line a recording's file may hold, through the header's and the frame's
// readers, for every channel count a recording may carry and every separator its header may
// name (commas, semicolons, tabs), quotes and all.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "record/RecordingFormat.h"
#include "wire/FrameCodec.h"

using namespace joystick_udp;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  const RecordingLayout header = headerLayout(line);
  if ((header.channels != 0 && header.channels != 8 && header.channels != 16 &&
       header.channels != 24) ||
      (header.channels != 0 && header.separator != ',' && header.separator != ';' &&
       header.separator != '\t')) {
    __builtin_trap();
  }
  isCommentOrBlank(line);
  for (const char separator : {',', ';', '\t'}) {
    for (const int channels : kChannelCounts) {
      std::int64_t nanoseconds = -1;
      std::uint16_t values[kFrameChannels] = {};
      std::string wrong;
      const bool read = readFrameLine(line, {separator, channels}, nanoseconds, values, wrong);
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
  }
  return 0;
}
