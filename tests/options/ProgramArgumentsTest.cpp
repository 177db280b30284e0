#include "options/ProgramArguments.h"

#include <gtest/gtest.h>

#include "options/ReadBack.h"

using namespace joystick_udp;

namespace {

// The command line that registers a service or a start at logon gives each argument back
// exactly, whatever it holds.
TEST(CommandLine, GivesEachArgumentBackAsTheSystemReadsIt) {
  const std::vector<std::vector<std::string>> cases = {
      {"127.0.0.1", "50"},
      {"--log", "C:\\Program Files\\joystick-udp\\log & more.txt"},
      {"say \"hi\"", "a\\\"b", "trailing\\", "two\\\\", "C:\\dir with space\\"},
      {"", "x"},
      {"--device", "Manette \xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC", "it's", "$HOME", "`ls`", "*"}};
  for (const std::vector<std::string>& arguments : cases) {
    EXPECT_EQ(readBack(commandLineOf(arguments)), arguments) << commandLineOf(arguments);
  }
}

// A program started from Explorer, PowerShell or a service gets its whole path as argument 0,
// which the usage and help lines name it by only on Linux, where it is what was typed.
TEST(ProgramName, IsTheFileNameOnWindowsAndAsTypedOnLinux) {
  for (const std::string& path :
       {std::string("C:\\Program Files\\joystick-udp\\joystick-udp.exe"),
        std::string("C:/tools/joystick-udp.exe"), std::string("joystick-udp.exe")}) {
    EXPECT_EQ(programName(path.c_str(), "fallback"), nameOfStartedAs(path, "joystick-udp.exe"));
  }
  EXPECT_STREQ(programName(nullptr, "fallback"), "fallback");
}

}  // namespace
