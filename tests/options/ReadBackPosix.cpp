#include <cstdio>

#include "options/ReadBack.h"

namespace joystick_udp {

std::vector<std::string> readBack(const std::string& commandLine) {
  // Each word as the shell makes it, ended by a zero byte, so that a word may hold anything.
  const std::string command = "for word in " + commandLine + "; do printf '%s\\0' \"$word\"; done";
  FILE* shell = popen(("sh -c \"$0\" <<'END'\n" + command + "\nEND\n").c_str(), "r");
  std::vector<std::string> read;
  if (shell == nullptr) {
    return read;
  }
  std::string word;
  for (int c = std::fgetc(shell); c != EOF; c = std::fgetc(shell)) {
    if (c == 0) {
      read.push_back(word);
      word.clear();
    } else {
      word += static_cast<char>(c);
    }
  }
  pclose(shell);
  return read;
}

std::string nameOfStartedAs(const std::string& path, const std::string&) { return path; }

}  // namespace joystick_udp
