#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The file calls a recording makes, in one small file per system. Paths are UTF-8, as both
// programs read their arguments on every system; a failure comes with the system's reason in
// words.

// A file read from the start, in pieces; opened, it is a regular file (or what reads as one).
class InputFile {
 public:
  InputFile() = default;
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  bool open(const char* path, std::string& why);
  // Up to size bytes; 0 at the end, -1 on failure.
  long read(char* data, std::size_t size, std::string& why);
  bool rewind(std::string& why);

 private:
  std::intptr_t handle_ = -1;  // the system's handle; -1 until open() succeeds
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
