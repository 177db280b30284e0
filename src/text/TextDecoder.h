#pragma once

#include <cstddef>

namespace joystick_udp {

// Turns a text file's bytes into UTF-8 as they are read, piece by piece, in whatever form an
// editor saved it: UTF-8, with its mark or without; UTF-16 in either byte order, with its mark
// (what Windows calls a Unicode file: Notepad's "UTF-16", Windows PowerShell 5.1's ">", Excel's
// "Unicode Text") or without it, told by the zero byte of its first character; and Windows-1252
// (Notepad's "ANSI"), which bytes that are no UTF-8 are taken for, from the first of them on. The
// marks are left out. A character cut between two pieces waits for the next; a surrogate without
// its other half, or a last odd byte, becomes U+FFFD. A zero byte in a text of 8-bit characters
// passes as it is: such a file is no text (an image, a zip), which every reader refuses with
// kNoText. The recordings and the profiles are read through it alike.
class TextDecoder {
 public:
  enum class Kind { Unknown, Utf8, Utf16Little, Utf16Big, Windows1252 };

  // What a reader says of a file that holds a zero byte in its text.
  static constexpr const char* kNoText = "this is no text: it holds a zero byte";

  // The room decode() needs for size bytes in: a Windows-1252 byte may take three in UTF-8.
  static constexpr std::size_t room(std::size_t size) { return 3 * size + 8; }

  // Turns size bytes into UTF-8 at out, which holds room(size); returns how many it wrote.
  // finish: these are the text's last bytes.
  std::size_t decode(const char* in, std::size_t size, char* out, bool finish);

  Kind kind() const { return kind_; }
  void reset() { *this = TextDecoder(); }

 private:
  std::size_t decided(char* out);  // what the first bytes held, once they decide the kind
  // Takes the first bytes until they decide the kind; at is where the rest begin.
  std::size_t firstBytes(const char* in, std::size_t size, std::size_t& at, char* out, bool finish);
  std::size_t utf16Bytes(const unsigned char* bytes, std::size_t size, char* out);
  std::size_t finished(char* out);  // what a character or unit broken off at the end leaves
  std::size_t unit(unsigned unit, char* out);
  std::size_t utf8Byte(unsigned char byte, char* out);
  std::size_t asWindows1252(const unsigned char* bytes, std::size_t count, char* out);

  Kind kind_ = Kind::Unknown;
  unsigned char first_[3]{};  // the first bytes, until they decide
  std::size_t firstCount_ = 0;
  bool oddByte_ = false;  // a UTF-16 unit cut after its first byte, held in odd_
  unsigned char odd_ = 0;
  unsigned high_ = 0;              // a high surrogate waiting for its low one, or 0
  unsigned char sequence_[4]{};    // a UTF-8 character begun and not ended yet
  std::size_t sequenceCount_ = 0;  // its bytes so far
  std::size_t sequenceLength_ = 0;
};

}  // namespace joystick_udp
