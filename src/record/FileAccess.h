#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace joystick_udp {

// The file calls a recording makes, in one small file per system. Paths are UTF-8, as both
// programs read their arguments on every system; a failure comes with the system's reason in
// words.

// A file read from the start, in pieces: a regular file, which can be read again from its start;
// or a stream, read as it comes: standard input ("-"), a named FIFO (a named pipe on Windows).
// Anything else (a directory, a device) is refused. A stream never makes a read wait: what has not
// come yet reads as kNothingYet, and readyHandle() is ready once more has (or the stream ended).
class InputFile {
 public:
  static constexpr const char* kStandardInput = "-";
  static constexpr long kNothingYet = -2;

  InputFile();
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  bool open(const char* path, std::string& why);
  bool stream() const { return stream_; }
  // Up to size bytes; 0 at the end, -1 on failure, kNothingYet for a stream that has nothing now.
  long read(char* data, std::size_t size, std::string& why);
  // Back to the start of a regular file.
  bool rewind(std::string& why);
  // A stream's handle that is ready once it has more: on Linux its descriptor (readable), on
  // Windows an event (signalled).
  std::intptr_t readyHandle() const;

 private:
  struct Reader;  // Windows: the thread that reads a stream, for it cannot be read without waiting
  std::intptr_t handle_ = -1;  // the system's handle; -1 until open() succeeds
  bool stream_ = false;
  bool ownHandle_ = true;  // false for standard input, which is the process's
  std::unique_ptr<Reader> reader_;
};

// A file made new, written in pieces; never one that existed before.
class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Fails for a path that exists already.
  bool create(const char* path, std::string& why);
  // All of it, or false with how much of it was written.
  bool write(const char* data, std::size_t size, std::size_t& written, std::string& why);
  // Cuts the file to its first size bytes.
  bool truncate(std::uint64_t size);
  // Closes the file and removes it: the one it made, never another that took its name since.
  void discard();

 private:
  std::intptr_t handle_ = -1;  // the system's handle; -1 until create() succeeds
  std::string path_;           // as create() was given it
};

}  // namespace joystick_udp
