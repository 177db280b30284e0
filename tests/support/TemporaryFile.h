#pragma once

#include <string>

namespace joystick_udp {

// A file of the test's own in the system's folder for temporary files, removed when it goes: made
// with the given contents, or only named, for a program to make. The name holds a space and
// letters beyond ASCII, as users' file names do. A file that cannot be made fails the test.
class TemporaryFile {
 public:
  explicit TemporaryFile(const std::string& contents);
  // Names a file that does not exist yet.
  TemporaryFile();
  ~TemporaryFile();
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  // UTF-8, as the programs take their arguments.
  const std::string& path() const { return path_; }
  // What the file holds now; empty when it cannot be read.
  std::string contents() const;

  // Sets the file's POSIX permission bits (0600 for a key file); Windows keeps only whether the
  // owner may write.
  void setMode(unsigned mode) const;

 private:
  std::string path_;
};

}  // namespace joystick_udp
