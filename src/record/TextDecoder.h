#pragma once

#include <cstddef>

// Turns a text file's bytes into UTF-8 as they are read, piece by piece: UTF-8 passes as it is,
// and UTF-16 with its byte order mark (what Windows calls a Unicode file: Windows PowerShell 5.1's
// ">", Excel's "Unicode Text") is turned into UTF-8, either byte order, the mark left out. Its
// first two bytes decide. A character cut between two pieces waits for the next; a surrogate
// without its other half, or a last odd byte, becomes U+FFFD.
class TextDecoder {
 public:
  enum class Kind { Unknown, Utf8, Utf16Little, Utf16Big };

  // The room decode() needs for size bytes in.
  static constexpr std::size_t room(std::size_t size) { return 2 * size + 8; }

  // Turns size bytes into UTF-8 at out, which holds room(size); returns how many it wrote.
  // finish: these are the text's last bytes.
  std::size_t decode(const char* in, std::size_t size, char* out, bool finish);

  Kind kind() const { return kind_; }
  void reset() { *this = TextDecoder(); }

 private:
  std::size_t decided(char* out);  // what the first bytes held, once they decide the kind
  std::size_t unit(unsigned unit, char* out);

  Kind kind_ = Kind::Unknown;
  unsigned char first_[2]{};  // the first bytes, until they decide
  std::size_t firstCount_ = 0;
  bool oddByte_ = false;  // a UTF-16 unit cut after its first byte, held in odd_
  unsigned char odd_ = 0;
  unsigned high_ = 0;  // a high surrogate waiting for its low one, or 0
};
