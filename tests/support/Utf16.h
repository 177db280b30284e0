#pragma once

#include <string>

namespace joystick_udp {

// UTF-8 text as Windows saves it as "Unicode": UTF-16 in either byte order, with its mark or
// without, for the tests of what reads such files.
inline std::string utf16Of(const std::string& text, bool little, bool mark = true) {
  std::string bytes;
  const auto unit = [&bytes, little](unsigned value) {
    const char low = static_cast<char>(value & 0xFF);
    const char high = static_cast<char>(value >> 8);
    bytes += little ? low : high;
    bytes += little ? high : low;
  };
  if (mark) {
    unit(0xFEFF);
  }
  for (std::size_t at = 0; at < text.size();) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    unsigned code = length == 1 ? lead : lead & (0x7Fu >> length);
    for (std::size_t i = 1; i < length; ++i) {
      code = (code << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
    }
    at += length;
    if (code >= 0x10000) {
      unit(0xD800 + ((code - 0x10000) >> 10));
      unit(0xDC00 + ((code - 0x10000) & 0x3FF));
    } else {
      unit(code);
    }
  }
  return bytes;
}

}  // namespace joystick_udp
