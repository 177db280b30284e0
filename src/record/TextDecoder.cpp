/*
 * Converts text to UTF-8 in pieces of any size, keeping whatever spans two pieces in members.
 * decode() gathers two bytes, decided() picks the kind from them, and from then on bytes are
 * either copied unchanged or paired into 16-bit units, which unit() joins and writes through
 * utf8(). One decoder serves one text: reset() comes before another.
 */
#include "record/TextDecoder.h"

#include <cstring>

namespace {

// The lead byte tells the length and each later byte carries six bits: U+20AC gives E2 82 AC.
// Surrogates are not tested for here; unit() replaces them first.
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

}  // namespace

std::size_t TextDecoder::decided(char* out) {
  // In a text of one byte first_[1] is still 0, so neither mark matches and the byte is copied.
  if (first_[0] == 0xFF && first_[1] == 0xFE) {
    kind_ = Kind::Utf16Little;
    return 0;
  }
  if (first_[0] == 0xFE && first_[1] == 0xFF) {
    kind_ = Kind::Utf16Big;
    return 0;
  }
  kind_ = Kind::Utf8;
  std::memcpy(out, first_, firstCount_);
  return firstCount_;
}

std::size_t TextDecoder::unit(unsigned value, char* out) {
  std::size_t written = 0;
  if (high_ != 0) {
    if (value >= 0xDC00 && value <= 0xDFFF) {
      // Each half carries ten bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200 = U+1F600.
      const unsigned code = 0x10000 + ((high_ - 0xD800) << 10) + (value - 0xDC00);
      high_ = 0;
      return utf8(code, out);
    }
    // The waiting half found no partner, but value still has to be handled: it is written after
    // the replacement, or held as the new high half.
    written = utf8(kReplacement, out);
    high_ = 0;
  }
  if (value >= 0xD800 && value <= 0xDBFF) {
    high_ = value;
    return written;
  }
  return written + utf8(value >= 0xDC00 && value <= 0xDFFF ? kReplacement : value, out + written);
}

std::size_t TextDecoder::decode(const char* in, std::size_t size, char* out, bool finish) {
  std::size_t written = 0;
  std::size_t at = 0;
  while (kind_ == Kind::Unknown && at < size) {
    first_[firstCount_++] = static_cast<unsigned char>(in[at++]);
    if (firstCount_ == 2) {
      written += decided(out);
    }
  }
  if (kind_ == Kind::Unknown && finish) {
    written += decided(out);  // a text of one byte
  }
  if (kind_ == Kind::Utf8) {
    std::memcpy(out + written, in + at, size - at);
    return written + size - at;
  }
  if (kind_ != Kind::Unknown) {
    const bool little = kind_ == Kind::Utf16Little;
    for (; at < size; ++at) {
      const auto byte = static_cast<unsigned char>(in[at]);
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
  }
  // A waiting high half and an odd byte together give one U+FFFD, not two.
  if (finish && (oddByte_ || high_ != 0)) {
    oddByte_ = false;
    high_ = 0;
    written += utf8(kReplacement, out + written);
  }
  return written;
}
