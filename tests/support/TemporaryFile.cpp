/*
 * Picks a random path in the temporary folder, optionally fills the file, and deletes it on
 * destruction. The path is held as UTF-8 and goes back through u8path for each file operation, so
 * its non-ASCII letter does not depend on the system's code page.
 */
#include "support/TemporaryFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <system_error>

namespace joystick_udp {

namespace {

std::filesystem::path uniquePath() {
  std::random_device random;
  const std::string name = "joystick-udp test \xc3\xa9 " + std::to_string(random()) + "-" +
                           std::to_string(random()) + ".csv";
  return std::filesystem::temp_directory_path() / std::filesystem::u8path(name);
}

}  // namespace

TemporaryFile::TemporaryFile() { path_ = uniquePath().u8string(); }

// Delegating first sets the path that the body then writes to.
TemporaryFile::TemporaryFile(const std::string& contents) : TemporaryFile() {
  std::ofstream file(std::filesystem::u8path(path_), std::ios::binary);
  file << contents;
  // Closing flushes what is buffered, so a write that fails only then still shows in the check
  // below.
  file.close();
  EXPECT_TRUE(file) << "cannot write " << path_;
}

TemporaryFile::~TemporaryFile() {
  // With an error code, remove does not throw when the file was never made.
  std::error_code ignored;
  std::filesystem::remove(std::filesystem::u8path(path_), ignored);
}

void TemporaryFile::setMode(unsigned mode) const {
  std::error_code failed;
  std::filesystem::permissions(std::filesystem::u8path(path_),
                               static_cast<std::filesystem::perms>(mode),
                               std::filesystem::perm_options::replace, failed);
  EXPECT_FALSE(failed) << "cannot set the mode of " << path_;
}

std::string TemporaryFile::contents() const {
  std::ifstream file(std::filesystem::u8path(path_), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

}  // namespace joystick_udp
