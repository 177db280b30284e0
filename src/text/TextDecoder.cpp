/*
 * Turns text that arrives in pieces into UTF-8, choosing its encoding from the first two or three
 * bytes. decode() lets firstBytes() hold those back until decided() sets kind_, then sends the
 * rest down the path of that kind. Text taken for UTF-8 becomes Windows-1252 at the first byte or
 * sequence that is not UTF-8, and stays so; what was already written is not revisited. Unfinished
 * characters wait in the object between calls, so the pieces must come in order, and the last call
 * must pass finish to bring out what still waits.
 */
#include "text/TextDecoder.h"

#include <cstring>

namespace joystick_udp {

namespace {

// Writes one to four bytes without a terminator and returns how many. U+20AC takes three: 0xE0 |
// 2, 0x80 | 2 and 0x80 | 0x2C, which is E2 82 AC. Surrogates are not refused here; unit() replaces
// them before calling.
std::size_t utf8(unsigned code, char* out) {
  if (code < 0x80) {
    out[0] = static_cast<char>(code);
    return 1;
  }
  if (code < 0x800) {
    out[0] = static_cast<char>(0xC0 | (code >> 6));
    out[1] = static_cast<char>(0x80 | (code & 0x3F));
    return 2;
  }
  if (code < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (code >> 12));
    out[1] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (code & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (code >> 18));
  out[1] = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (code & 0x3F));
  return 4;
}

constexpr unsigned kReplacement = 0xFFFD;

// Windows-1252's characters for 0x80 to 0x9F; the five it leaves out are the C1 controls of
// their number, as Windows' own conversion makes them. The rest is Latin-1, U+00A0 to U+00FF.
constexpr unsigned kHigh1252[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

unsigned windows1252(unsigned char byte) {
  return byte >= 0x80 && byte < 0xA0 ? kHigh1252[byte - 0x80] : byte;
}

// The length of the UTF-8 character a lead byte starts, or 0 for no lead byte.
std::size_t leadLength(unsigned char byte) {
  // 0xC0 and 0xC1 could only begin overlong forms, and 0xF5 upwards only codes past U+10FFFF, so
  // they count as no lead byte.
  return byte >= 0xC2 && byte <= 0xDF   ? 2
         : byte >= 0xE0 && byte <= 0xEF ? 3
         : byte >= 0xF0 && byte <= 0xF4 ? 4
                                        : 0;
}

// Whether a whole UTF-8 character is one: no overlong form, no surrogate, nothing past U+10FFFF.
bool wholeCharacter(const unsigned char* bytes, std::size_t length) {
  // The shift leaves the lead byte's payload: 0x1F for two bytes, 0x0F for three, 0x07 for four.
  // E0 80 80 then gives 0, below the least of 0x800, and ED A0 80 gives 0xD800, a surrogate; both
  // are refused.
  unsigned code = bytes[0] & (0x7Fu >> length);
  for (std::size_t i = 1; i < length; ++i) {
    code = (code << 6) | (bytes[i] & 0x3Fu);
  }
  const unsigned least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
  return code >= least && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
}

}  // namespace

// Each branch sets kind_ before it calls decode() on the held bytes; with the kind still unknown,
// decode() would collect them as first bytes again. finish is false there because the outer
// decode() does the finishing.
std::size_t TextDecoder::decided(char* out) {
  const std::size_t count = firstCount_;
  firstCount_ = 0;
  if (count >= 2 && first_[0] == 0xFF && first_[1] == 0xFE) {
    kind_ = Kind::Utf16Little;
    return decode(reinterpret_cast<const char*>(first_ + 2), count - 2, out, false);
  }
  if (count >= 2 && first_[0] == 0xFE && first_[1] == 0xFF) {
    kind_ = Kind::Utf16Big;
    return decode(reinterpret_cast<const char*>(first_ + 2), count - 2, out, false);
  }
  if (count == 3 && first_[0] == 0xEF && first_[1] == 0xBB && first_[2] == 0xBF) {
    kind_ = Kind::Utf8;
    return 0;
  }
  // Without a mark, a text's first character tells UTF-16: one of its two bytes is zero.
  if (count >= 2 && (first_[0] == 0) != (first_[1] == 0)) {
    // "A" as 41 00 is little-endian, as 00 41 big-endian.
    kind_ = first_[1] == 0 ? Kind::Utf16Little : Kind::Utf16Big;
  } else {
    kind_ = Kind::Utf8;
  }
  return decode(reinterpret_cast<const char*>(first_), count, out, false);
}

// Takes one UTF-16 unit. A high surrogate is held in high_, where 0 means none, until the next
// unit: D83D then DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600. If no low one follows,
// U+FFFD is written for it and the new unit is handled on its own, so one call can write six
// bytes.
std::size_t TextDecoder::unit(unsigned value, char* out) {
  std::size_t written = 0;
  if (high_ != 0) {
    if (value >= 0xDC00 && value <= 0xDFFF) {
      const unsigned code = 0x10000 + ((high_ - 0xD800) << 10) + (value - 0xDC00);
      high_ = 0;
      return utf8(code, out);
    }
    written = utf8(kReplacement, out);
    high_ = 0;
  }
  if (value >= 0xD800 && value <= 0xDBFF) {
    high_ = value;
    return written;
  }
  return written + utf8(value >= 0xDC00 && value <= 0xDFFF ? kReplacement : value, out + written);
}

// Setting kind_ here is what makes the change of encoding last for the rest of the text.
std::size_t TextDecoder::asWindows1252(const unsigned char* bytes, std::size_t count, char* out) {
  kind_ = Kind::Windows1252;
  std::size_t written = 0;
  for (std::size_t i = 0; i < count; ++i) {
    written += utf8(windows1252(bytes[i]), out + written);
  }
  return written;
}

// Writes nothing until a character is complete, since only then is it known whether its bytes are
// UTF-8 or Windows-1252. E9 followed by a space comes out as C3 A9 20.
std::size_t TextDecoder::utf8Byte(unsigned char byte, char* out) {
  if (sequenceCount_ == 0) {
    if (byte < 0x80) {
      out[0] = static_cast<char>(byte);
      return 1;
    }
    sequenceLength_ = leadLength(byte);
    if (sequenceLength_ == 0) {
      return asWindows1252(&byte, 1, out);
    }
    sequence_[sequenceCount_++] = byte;
    return 0;
  }
  if ((byte & 0xC0) != 0x80) {
    // A character broken off: what it began, and this, are Windows-1252's.
    std::size_t written = asWindows1252(sequence_, sequenceCount_, out);
    // Cleared once written, or finished() would write the same bytes again.
    sequenceCount_ = 0;
    written += asWindows1252(&byte, 1, out + written);
    return written;
  }
  sequence_[sequenceCount_++] = byte;
  if (sequenceCount_ < sequenceLength_) {
    return 0;
  }
  const std::size_t length = sequenceCount_;
  sequenceCount_ = 0;
  if (!wholeCharacter(sequence_, length)) {
    return asWindows1252(sequence_, length, out);
  }
  std::memcpy(out, sequence_, length);
  return length;
}

// Advances at past the bytes it takes, so decode() goes on with the first one not yet used.
std::size_t TextDecoder::firstBytes(const char* in, std::size_t size, std::size_t& at, char* out,
                                    bool finish) {
  std::size_t written = 0;
  while (kind_ == Kind::Unknown && at < size) {
    first_[firstCount_++] = static_cast<unsigned char>(in[at++]);
    // Two bytes decide, but for the first two of UTF-8's mark, whose third decides.
    const bool markBegun = firstCount_ == 2 && first_[0] == 0xEF && first_[1] == 0xBB;
    if ((firstCount_ == 2 && !markBegun) || firstCount_ == 3) {
      written += decided(out);
    }
  }
  // An empty text comes here too: it is settled as UTF-8 and writes nothing.
  if (kind_ == Kind::Unknown && finish) {
    written += decided(out);  // a text of one or two bytes
  }
  return written;
}

// A unit may be split between two calls, so its first byte waits in odd_ with oddByte_ set.
std::size_t TextDecoder::utf16Bytes(const unsigned char* bytes, std::size_t size, char* out) {
  const bool little = kind_ == Kind::Utf16Little;
  std::size_t written = 0;
  for (std::size_t at = 0; at < size; ++at) {
    const unsigned char byte = bytes[at];
    if (!oddByte_) {
      odd_ = byte;
      oddByte_ = true;
      continue;
    }
    oddByte_ = false;
    const unsigned first = odd_;
    const unsigned second = byte;
    written += unit(little ? first | second << 8 : first << 8 | second, out + written);
  }
  return written;
}

// A UTF-8 character cut off by the end becomes Windows-1252 characters, while a UTF-16 text that
// ends on a high surrogate, an odd byte or both gets a single U+FFFD.
std::size_t TextDecoder::finished(char* out) {
  std::size_t written = 0;
  if (sequenceCount_ > 0) {
    written += asWindows1252(sequence_, sequenceCount_, out);
    sequenceCount_ = 0;
  }
  if (oddByte_ || high_ != 0) {
    oddByte_ = false;
    high_ = 0;
    written += utf8(kReplacement, out + written);
  }
  return written;
}

// out must have room for more than three bytes per byte of in, as held bytes come out too: after
// F0 80 80, one more 80 completes an overlong form, and the four become eleven bytes.
std::size_t TextDecoder::decode(const char* in, std::size_t size, char* out, bool finish) {
  std::size_t at = 0;
  std::size_t written = firstBytes(in, size, at, out, finish);
  const auto* const bytes = reinterpret_cast<const unsigned char*>(in);
  switch (kind_) {
    case Kind::Unknown:
      break;
    case Kind::Utf8:
      for (; at < size && kind_ == Kind::Utf8; ++at) {
        written += utf8Byte(bytes[at], out + written);
      }
      // When utf8Byte() has changed the kind, at is already past the byte that did it, so the case
      // below starts with the next one.
      if (kind_ == Kind::Utf8) {
        break;
      }
      [[fallthrough]];  // from here on the text is Windows-1252's
    case Kind::Windows1252:
      written += asWindows1252(bytes + at, size - at, out + written);
      break;
    case Kind::Utf16Little:
    case Kind::Utf16Big:
      written += utf16Bytes(bytes + at, size - at, out + written);
      break;
  }
  return finish ? written + finished(out + written) : written;
}

}  // namespace joystick_udp
