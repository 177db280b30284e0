#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "record/FileAccess.h"
#include "record/RecordingFormat.h"
#include "text/TextDecoder.h"

namespace joystick_udp {

// Reads a recording (RecordingFormat.h) from its file a line at a time, through a buffer of a
// fixed size, so a recording of any length takes the same memory. Call open(), then next() until
// it says End or Bad; rewind() starts again at the first frame. What is wrong comes back in words,
// with the line's number where a line is at fault ("line 3: ..."), for the caller to say.
//
// A stream (standard input, a FIFO) is read as it comes: next() says Pending while its next line
// has not come whole, and the header is read with the first frame.
//
// A last line that has no line end and is no frame is the tail of a recording whose writing was
// cut off (a crash, a power cut): it is left out, and tornLine() says which it was. The file is
// read in whatever form it was saved (UTF-8, UTF-16 with or without its mark, Windows-1252) as
// the profiles are (TextDecoder); a line that holds a zero byte is no text, and refused.
class RecordingReader {
 public:
  RecordingReader();
  RecordingReader(const RecordingReader&) = delete;
  RecordingReader& operator=(const RecordingReader&) = delete;

  // Opens the file and, unless it is a stream, reads its header; false with why not (it cannot
  // be opened, is a directory or a device, is empty, is not a recording).
  bool open(const char* path, std::string& why);
  bool stream() const { return file_.stream(); }
  // Known once the header is read.
  int channels() const { return layout_.channels; }

  enum class Next { Frame, End, Bad, Pending };
  // The next frame, its time in nanoseconds and channels() values; Bad with why (a value that is
  // not a number or is out of range, a time that goes back, a line too long); Pending for a
  // stream whose next line has not come yet (readyHandle() is ready once more has).
  Next next(std::int64_t& nanoseconds, std::uint16_t* values, std::string& why);
  std::intptr_t readyHandle() const { return file_.readyHandle(); }

  // Back to the first frame; false with why not.
  bool rewind(std::string& why);

  // The number of the torn last line that was left out, or 0.
  std::size_t tornLine() const { return tornLine_; }

  // The longest line a recording may hold.
  static constexpr std::size_t kLongestLine = 4096;

 private:
  enum class Line { Got, End, Failed, Pending };
  Line nextLine(std::string_view& line, std::string& why);
  // Takes the next line that the buffer holds whole (or the last, once the file has ended);
  // false where it holds none.
  bool takeLine(std::string_view& line);
  // Keeps the line begun and reads more after it: Got where more came or the file ended.
  Line readOnward(std::string& why);
  // Skips comments and blank lines to the header, and reads it.
  Line readHeader(std::string& why);
  std::string atLine(const std::string& what) const;

  // Reads more of the file into buffer_ at end_, as UTF-8: the file's bytes, or got <= 0 as
  // InputFile::read() says.
  long readMore(std::string& why);

  InputFile file_;
  TextDecoder decoder_;
  std::unique_ptr<char[]> buffer_;  // kBuffer bytes, made once
  std::unique_ptr<char[]> raw_;     // the file's bytes before they are decoded, made once
  std::size_t start_ = 0;           // the unread bytes in buffer_ are [start_, end_)
  std::size_t end_ = 0;
  bool ended_ = false;          // the file has no more bytes than those in buffer_
  bool afterCr_ = false;        // the last line ended in a CR, whose LF may follow
  bool unterminated_ = false;   // the line read last had no line end: the file's last
  std::size_t lineNumber_ = 0;  // of the line read last, from 1
  std::size_t headerLine_ = 0;  // the header's line number once read, which rewind() goes past
  std::size_t tornLine_ = 0;
  RecordingLayout layout_;     // valid once the header is read
  std::int64_t lastTime_ = 0;  // of the last frame; valid once a frame was read
  bool anyFrame_ = false;
};

}  // namespace joystick_udp
