#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "record/FileAccess.h"

// Reads a recording (RecordingFormat.h) from its file a line at a time, through a buffer of a
// fixed size, so a recording of any length takes the same memory. Call open(), then next() until
// it says End or Bad; rewind() starts again at the first frame. Every failure is printed as
// "Cannot replay <file>: <what>", with the line's number where a line is at fault.
class RecordingReader {
 public:
  RecordingReader();
  RecordingReader(const RecordingReader&) = delete;
  RecordingReader& operator=(const RecordingReader&) = delete;

  // Opens the file and reads its header; false after printing why (it cannot be opened, is a
  // directory, is empty, is not a recording). path must outlive the reader.
  bool open(const char* path);
  int channels() const { return channels_; }

  enum class Next { Frame, End, Bad };
  // The next frame, its time in nanoseconds and channels() values; Bad after printing why (a
  // value that is not a number or is out of range, a time that goes back, a line too long).
  Next next(std::int64_t& nanoseconds, std::uint16_t* values);

  // Back to the first frame; false after printing why.
  bool rewind();

  // The longest line a recording may hold.
  static constexpr std::size_t kLongestLine = 4096;

 private:
  enum class Line { Got, End, Failed };
  Line nextLine(std::string_view& line);
  void tell(const char* what) const;
  void tellAtLine(const std::string& what) const;

  InputFile file_;
  const char* path_ = "";
  std::unique_ptr<char[]> buffer_;  // kBuffer bytes, made once
  std::size_t start_ = 0;           // the unread bytes in buffer_ are [start_, end_)
  std::size_t end_ = 0;
  bool ended_ = false;          // the file has no more bytes than those in buffer_
  std::size_t lineNumber_ = 0;  // of the line read last, from 1
  std::size_t headerLine_ = 0;  // the header's line number, where rewind() goes back to after
  int channels_ = 0;            // valid once open() succeeds
  std::int64_t lastTime_ = 0;   // of the last frame; valid once a frame was read
  bool anyFrame_ = false;
};
