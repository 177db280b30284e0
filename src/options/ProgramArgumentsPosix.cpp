#include "options/ProgramArguments.h"

#include <unistd.h>

namespace joystick_udp {

std::vector<std::string> programArguments(int argc, char* argv[]) {
  std::vector<std::string> arguments;
  arguments.reserve(static_cast<std::size_t>(argc));
  for (int i = 0; i < argc; ++i) {
    arguments.emplace_back(argv[i] != nullptr ? argv[i] : "");
  }
  return arguments;
}

const char* programName(const char* argument0, const char* fallback) {
  return argument0 != nullptr ? argument0 : fallback;
}

std::string programPath() {
  char path[4096];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
  return length > 0 ? std::string(path, static_cast<std::size_t>(length)) : std::string();
}

std::string wholePath(const char* path) {
  if (*path == '/' || *path == '\0') {
    return path;
  }
  char folder[4096];
  return getcwd(folder, sizeof folder) != nullptr ? std::string(folder) + "/" + path
                                                  : std::string(path);
}

std::string commandLineOf(const std::vector<std::string>& arguments) {
  std::string line;
  for (const std::string& argument : arguments) {
    if (!line.empty()) {
      line += ' ';
    }
    // In single quotes everything is itself but a single quote, which closes, is escaped and
    // opens again.
    line += '\'';
    for (const char c : argument) {
      line += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    line += '\'';
  }
  return line;
}

}  // namespace joystick_udp
