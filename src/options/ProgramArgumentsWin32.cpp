#include <windows.h>

#include <shellapi.h>

#include "console/WindowsText.h"
#include "options/ProgramArguments.h"

namespace joystick_udp {

std::vector<std::string> programArguments(int argc, char* argv[]) {
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  if (wide == nullptr) {
    for (int i = 0; i < argc; ++i) {
      arguments.emplace_back(argv[i] != nullptr ? argv[i] : "");
    }
    return arguments;
  }
  for (int i = 0; i < count; ++i) {
    arguments.push_back(utf8Text(wide[i]));
  }
  LocalFree(wide);
  return arguments;
}

const char* programName(const char* argument0, const char* fallback) {
  if (argument0 == nullptr) {
    return fallback;
  }
  const char* name = argument0;
  for (const char* at = argument0; *at != '\0'; ++at) {
    if (*at == '\\' || *at == '/' || *at == ':') {
      name = at + 1;
    }
  }
  return *name != '\0' ? name : argument0;
}

std::string programPath() {
  // A path may be longer than MAX_PATH where long paths are enabled: the room grows until the
  // whole path fits.
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length < path.size()) {
      return utf8Text(path.substr(0, length));
    }
    path.resize(path.size() * 2);
  }
}

std::string wholePath(const char* path) {
  const std::wstring given = wideText(path);
  const DWORD needed = GetFullPathNameW(given.c_str(), 0, nullptr, nullptr);
  if (needed == 0) {
    return path;
  }
  std::wstring full(needed, L'\0');
  const DWORD length = GetFullPathNameW(given.c_str(), needed, full.data(), nullptr);
  return length > 0 && length < needed ? utf8Text(full.substr(0, length)) : std::string(path);
}

std::string commandLineOf(const std::vector<std::string>& arguments) {
  std::string line;
  for (const std::string& argument : arguments) {
    if (!line.empty()) {
      line += ' ';
    }
    if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string::npos) {
      line += argument;
      continue;
    }
    line += '"';
    std::size_t backslashes = 0;
    for (const char c : argument) {
      if (c == '\\') {
        ++backslashes;
        continue;
      }
      // Backslashes are literal but before a quote, where each stands for two.
      line.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
      backslashes = 0;
      line += c;
    }
    line.append(2 * backslashes, '\\');  // before the closing quote
    line += '"';
  }
  return line;
}

}  // namespace joystick_udp
