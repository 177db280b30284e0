/*
 * Runs the guard's command-line parser over a table of argument lists, comparing its return value,
 * its exact stderr text and, when it succeeds, three of the settings it filled in. A row holds
 * just what follows the program's path, and the test puts a program name in front and builds a
 * C-style argv from the strings. An empty expected error doubles as the sign that parsing should
 * succeed, so a row can't expect both a message and success.
 */
#include "guard/GuardSettings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/CapturedOutput.h"

using namespace joystick_udp;

namespace {

struct SettingsCase {
  std::vector<std::string> arguments;  // after the program's path
  std::string err;                     // empty when it reads
  // These defaults are what a row expects when it names no such option: the parser's own default
  // timeout, a frequency of 0 and 24 channels.
  int timeoutMs = GuardSettings::kDefaultTimeoutMs;
  int frequency = 0;
  int channels = 24;
};

class GuardCommandLine : public ::testing::TestWithParam<SettingsCase> {};

TEST_P(GuardCommandLine, ReadsOrSaysWhy) {
  const SettingsCase& c = GetParam();
  std::vector<std::string> arguments{"joystick-udp-guard"};
  arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
  std::vector<char*> argv;
  for (std::string& argument : arguments) {
    // The pointers lead into the strings of arguments, so that vector must not change from here
    // until the parser has returned.
    argv.push_back(argument.data());
  }
  // The closing null keeps to the form main() receives; it isn't counted in the argc passed below.
  argv.push_back(nullptr);
  GuardSettings settings;
  CapturedOutput output;
  const bool read =
      parseGuardCommandLine(static_cast<int>(arguments.size()), argv.data(), settings);
  EXPECT_EQ(read, c.err.empty());
  EXPECT_EQ(output.err(), c.err);
  if (read) {
    EXPECT_EQ(settings.timeoutMs, c.timeoutMs);
    EXPECT_EQ(settings.frequency, c.frequency);
    EXPECT_EQ(settings.channels, c.channels);
  }
}

// Its place in an expected text matters: it comes before the complaint about a late option, but
// after the one about an unknown option.
const std::string kUsage = "Usage: joystick-udp-guard [options] address port [frequency]\n";

INSTANTIATE_TEST_SUITE_P(
    Arguments, GuardCommandLine,
    ::testing::Values(
        SettingsCase{{"127.0.0.1", "5501"}, ""},
        SettingsCase{{"--channels", "16", "127.0.0.1", "5501", "50"}, "", 500, 50, 16},
        // The timeout's edges.
        SettingsCase{{"--timeout", "20", "127.0.0.1", "5501"}, "", 20},
        SettingsCase{{"--timeout", "60000", "127.0.0.1", "5501"}, "", 60000},
        SettingsCase{{"--timeout", "19", "127.0.0.1", "5501"},
                     "Invalid timeout: 19 (20 to 60000 milliseconds)\n"},
        SettingsCase{{"--timeout", "60001", "127.0.0.1", "5501"},
                     "Invalid timeout: 60001 (20 to 60000 milliseconds)\n"},
        SettingsCase{{"--timeout", "0.5", "127.0.0.1", "5501"},
                     "Invalid timeout: 0.5 (20 to 60000 milliseconds)\n"},
        SettingsCase{{"127.0.0.1"}, kUsage},
        SettingsCase{{"127.0.0.1", "5501", "50", "extra"}, kUsage},
        SettingsCase{{"127.0.0.1", "5501", "--from", "10.0.0.1"},
                     kUsage + "Options come before the address: --from\n"},
        SettingsCase{{"127.0.0.1", "0"}, "Invalid port: 0\n"},
        SettingsCase{{"127.0.0.1", "5501", "0"}, "Invalid frequency: 0 (1 to 1000)\n"},
        SettingsCase{{"127.0.0.1", "5501", "1001"}, "Invalid frequency: 1001 (1 to 1000)\n"},
        SettingsCase{{"--port", "70000", "127.0.0.1", "5501"}, "Invalid port: 70000\n"},
        SettingsCase{{"--channels", "12", "127.0.0.1", "5501"},
                     "Invalid channel count: 12 (8, 16 or 24)\n"},
        // The failsafe's channels are the destination's.
        SettingsCase{{"--channels", "8", "--failsafe", "button0=2000", "127.0.0.1", "5501"},
                     "Invalid failsafe: button0=2000 (button0 is not sent with --channels 8)\n"},
        SettingsCase{{"--frobnicate", "127.0.0.1", "5501"},
                     "Unknown option: --frobnicate\n" + kUsage}));

}  // namespace
