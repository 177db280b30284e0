/*
 * Splits a command line with the Windows call and gives its words back as UTF-8.
 */
#include <windows.h>

#include <shellapi.h>

#include "console/WindowsText.h"
#include "options/ReadBack.h"

namespace joystick_udp {

std::vector<std::string> readBack(const std::string& commandLine) {
  int count = 0;
  // CommandLineToArgvW reads the first word by rules of its own, so a plain program name goes in
  // front and the loop starts at 1.
  LPWSTR* words = CommandLineToArgvW(wideText("program.exe " + commandLine).c_str(), &count);
  std::vector<std::string> read;
  for (int i = 1; words != nullptr && i < count; ++i) {
    read.push_back(utf8Text(words[i]));
  }
  LocalFree(words);
  return read;
}

std::string nameOfStartedAs(const std::string&, const std::string& fileName) { return fileName; }

}  // namespace joystick_udp
