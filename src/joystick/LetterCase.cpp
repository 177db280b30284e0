#include "joystick/LetterCase.h"

#include <algorithm>
#include <cstring>

namespace joystick_udp {

namespace {

// The character at text (which is not at its end) and how many bytes it takes; a byte that
// starts no well-formed character stands for itself, as a code point no letter has.
char32_t decode(const char* text, std::size_t& length) {
  const auto byte = [text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned lead = byte(0);
  std::size_t size = lead < 0x80                    ? 1
                     : lead >= 0xC2 && lead <= 0xDF ? 2
                     : lead >= 0xE0 && lead <= 0xEF ? 3
                     : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                    : 0;
  char32_t code = size == 1 ? lead : lead & (0x7Fu >> size);
  for (std::size_t i = 1; i < size; ++i) {
    if ((byte(i) & 0xC0) != 0x80) {
      size = 0;  // cut short: the text's end, or another character, comes first
      break;
    }
    code = (code << 6) | (byte(i) & 0x3F);
  }
  if (size == 0) {
    length = 1;
    return 0x110000 + lead;  // past every code point
  }
  length = size;
  return code;
}

// Whether text starts with part, but for case; advances nothing.
bool startsWith(const char* text, const char* part) {
  while (*part != '\0') {
    if (*text == '\0') {
      return false;
    }
    std::size_t textLength = 0;
    std::size_t partLength = 0;
    if (lowerCase(decode(text, textLength)) != lowerCase(decode(part, partLength))) {
      return false;
    }
    text += textLength;
    part += partLength;
  }
  return true;
}

}  // namespace

char32_t lowerCase(char32_t code) {
  const LetterCaseRun* const end = kLetterCaseRuns + kLetterCaseRunCount;
  const LetterCaseRun* run = std::upper_bound(
      kLetterCaseRuns, end, code,
      [](char32_t value, const LetterCaseRun& each) { return value < each.first; });
  if (run == kLetterCaseRuns) {
    return code;
  }
  --run;
  if (code > run->last || (code - run->first) % static_cast<char32_t>(run->step) != 0) {
    return code;
  }
  return static_cast<char32_t>(static_cast<long>(code) + run->delta);
}

bool sameInAnyCase(const char* a, const char* b) { return startsWith(a, b) && startsWith(b, a); }

bool containsInAnyCase(const char* text, const char* part) {
  if (*part == '\0') {
    return true;
  }
  while (*text != '\0') {
    if (startsWith(text, part)) {
      return true;
    }
    std::size_t length = 0;
    decode(text, length);
    text += length;
  }
  return false;
}

}  // namespace joystick_udp
