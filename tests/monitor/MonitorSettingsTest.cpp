// The monitor's command line, as its settings read it.

#include "monitor/MonitorSettings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/CapturedOutput.h"

using namespace joystick_udp;

namespace {

// One command line and what must come of it. The defaults are the settings expected when no option
// changes them, so a case spells out only what differs, and in the order of the fields, since the
// braces fill them by position.
struct SettingsCase {
  std::vector<std::string> arguments;  // after the program's path
  std::string err;                     // empty when it reads
  std::string address = "127.0.0.1";
  std::uint16_t port = 1066;
  int channels = 24;
  bool mavlink = false;
};

class MonitorCommandLine : public ::testing::TestWithParam<SettingsCase> {};

TEST_P(MonitorCommandLine, ReadsOrSaysWhy) {
  const SettingsCase& c = GetParam();
  std::vector<std::string> arguments{"joystick-udp-monitor"};
  arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
  // The pointers lead into the strings of arguments, so that vector must be complete before this
  // loop and stay unchanged until the parse is over.
  std::vector<char*> argv;
  for (std::string& argument : arguments) {
    argv.push_back(argument.data());
  }
  // A null ends the list as it does for main, and the count passed below leaves it out.
  argv.push_back(nullptr);
  MonitorSettings settings;
  CapturedOutput output;
  const bool read =
      parseMonitorCommandLine(static_cast<int>(arguments.size()), argv.data(), settings);
  EXPECT_EQ(read, c.err.empty());
  EXPECT_EQ(output.err(), c.err);
  // After a refusal only the result and the message are checked, and what the settings then hold
  // is left open.
  if (read) {
    EXPECT_EQ(settings.address, c.address);
    EXPECT_EQ(settings.port, c.port);
    EXPECT_EQ(settings.channels, c.channels);
    EXPECT_EQ(settings.mavlink, c.mavlink);
  }
}

const std::string kUsage = "Usage: joystick-udp-monitor [options] [address]\n";

// Both ways to give a value, "--port=5501" and "--channels 16", are read in one line. A refusal
// must match to the letter, order included: an option after the address prints the usage first and
// then its own line, an unknown option the other way round.
INSTANTIATE_TEST_SUITE_P(
    Arguments, MonitorCommandLine,
    ::testing::Values(
        SettingsCase{{}, ""}, SettingsCase{{"0.0.0.0"}, "", "0.0.0.0"},
        SettingsCase{{"--port=5501", "--channels", "16", "10.0.0.1"}, "", "10.0.0.1", 5501, 16},
        // MAVLink has a port of its own, and channels of its messages' own.
        SettingsCase{{"--mavlink"}, "", "127.0.0.1", 14550, 24, true},
        SettingsCase{{"--mavlink", "--port", "14551"}, "", "127.0.0.1", 14551, 24, true},
        SettingsCase{{"--mavlink", "--channels", "16"},
                     "Option --channels does not go with --mavlink\n"},
        SettingsCase{{"--record", "r.csv", "--mavlink"},
                     "Option --record does not go with --mavlink\n"},
        SettingsCase{{"--port", "0"}, "Invalid port: 0\n"},
        SettingsCase{{"--channels", "12"}, "Invalid channel count: 12 (8, 16 or 24)\n"},
        SettingsCase{{"a", "b"}, kUsage},
        SettingsCase{{"a", "--port"}, kUsage + "Options come before the address: --port\n"},
        SettingsCase{{"--frobnicate"}, "Unknown option: --frobnicate\n" + kUsage}));

}  // namespace
