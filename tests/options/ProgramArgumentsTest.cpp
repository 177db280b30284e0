#include "options/ProgramArguments.h"

#include <gtest/gtest.h>

#include "options/ReadBack.h"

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

}  // namespace
