/*
 * Checks how the sender's command line becomes settings, how frequency text becomes a number and
 * how a frequency becomes a period. Each check is one parameterized test body fed by tables. An
 * argument row either expects a full set of settings with nothing printed, or, with a null
 * address, a refusal with an exact error text. Small helpers build the rows and messages that
 * recur.
 */
#include "sender/CommandLine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "support/CapturedOutput.h"

using namespace joystick_udp;

namespace {

// The ends of the frequency's range, where text that is too large or too small is clamped.
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

// Rows are filled by position, so the order of the fields matters: a row that sets a late field
// must spell out the ones before it. The defaults from action on are what a command line without
// options is expected to give, so short rows still check that no option was switched on by
// accident.
struct ArgumentCase {
  std::vector<const char*> arguments;  // argv, program path first
  const char* address;                 // null when the command line is refused
  // Not compared when the command line is refused; such rows put 0 here.
  std::int32_t frequency;
  std::string err;  // what is printed when it is refused
  Action action = Action::Stream;
  const char* device = nullptr;
  bool gamepad = false;
  const char* mappings = nullptr;
  // The flags, as a word each: "reconnect", "on-change", "broadcast", "loop", "hats".
  std::vector<std::string> flags = {};
  std::uint16_t port = kDestinationPort;
  int channels = kFrameChannels;
  // The option found where the frequency belongs, or null. It is expected on an accepted command
  // line, not on a refused one.
  const char* misplaced = nullptr;
  const char* record = nullptr;
  const char* replay = nullptr;
};

// Compares by content, since each element is a std::string. A flag absent from the row yields
// false, and the test then requires that setting to be off.
bool has(const std::vector<std::string>& flags, const char* flag) {
  return std::find(flags.begin(), flags.end(), flag) != flags.end();
}

// One fixture for all the argument tables below, so a new group of rows needs no new test body.
class ArgumentCount : public ::testing::TestWithParam<ArgumentCase> {};

// Runs one row through the parser with its output captured. The refused branch returns early,
// because the settings have no expected values there; an accepted row has each setting compared,
// including those it leaves at their defaults.
TEST_P(ArgumentCount, SelectsTheSettingsOrPrintsUsage) {
  const ArgumentCase& c = GetParam();
  std::vector<char*> argv;
  for (const char* argument : c.arguments) {
    // argv takes char*, while the rows hold string literals. The cast is sound only as long as the
    // parser does not write to its arguments.
    argv.push_back(const_cast<char*>(argument));
  }
  // Ends the list as main's argv does, with a null that is not counted in argc. A row with no
  // arguments thus passes argc 0 and an array holding just the null.
  argv.push_back(nullptr);
  Settings settings;
  CapturedOutput output;
  const bool parsed = parseCommandLine(static_cast<int>(c.arguments.size()), argv.data(), settings);
  // Holds for refusals, which print to the error stream, and for --help, --version and --list,
  // where parsing merely selects the action.
  EXPECT_EQ(output.out(), "");
  if (c.address == nullptr) {
    EXPECT_FALSE(parsed);
    EXPECT_EQ(output.err(), c.err);
    return;
  }
  EXPECT_TRUE(parsed);
  // An accepted line is silent even when an option is misplaced: the parser records it in
  // misplacedOption and leaves the telling to its caller.
  EXPECT_EQ(output.err(), "");
  EXPECT_EQ(settings.action, c.action);
  // Compares the text, not the pointers. Two nulls count as equal, and null differs from an empty
  // string, so the same macro serves the optional settings below.
  EXPECT_STREQ(settings.address, c.address);
  EXPECT_EQ(settings.frequency, c.frequency);
  EXPECT_STREQ(settings.joystick.device, c.device);
  EXPECT_EQ(settings.joystick.gamepad, c.gamepad);
  EXPECT_STREQ(settings.joystick.mappings, c.mappings);
  EXPECT_EQ(settings.reconnect, has(c.flags, "reconnect"));
  EXPECT_EQ(settings.onChange, has(c.flags, "on-change"));
  EXPECT_EQ(settings.broadcast, has(c.flags, "broadcast"));
  EXPECT_EQ(settings.port, c.port);
  EXPECT_EQ(settings.channels, c.channels);
  EXPECT_STREQ(settings.misplacedOption, c.misplaced);
  EXPECT_EQ(settings.loop, has(c.flags, "loop"));
  EXPECT_EQ(settings.joystick.hats, has(c.flags, "hats"));
  EXPECT_STREQ(settings.record, c.record);
  EXPECT_STREQ(settings.replay, c.replay);
}

// A recording's options, parsed.
ArgumentCase recording(std::vector<const char*> arguments, const char* record, const char* replay,
                       bool loop) {
  // Expects the default address and frequency, so the rows built here give options and no plain
  // arguments.
  ArgumentCase c{std::move(arguments), "127.0.0.1", 5, ""};
  c.record = record;
  c.replay = replay;
  if (loop) {
    c.flags = {"loop"};
  }
  return c;
}

// The program name is echoed as argv[0] gave it, path or not; the row without any arguments
// expects joystick-udp in its place.
std::string usage(const std::string& program) {
  return "Usage: " + program + " send.ip.addr.v4 [Frequency]\n";
}

// A frequency argument that is an option put after the address: read as the plain command line
// reads it (0), and named.
ArgumentCase misplaced(std::vector<const char*> arguments, const char* option) {
  // Frequency 0 follows from the number parsing: "--on-change" has no digit after its first sign.
  // By contrast "-5" in the same place is a number, read as -5 and not named.
  ArgumentCase c{std::move(arguments), "127.0.0.1", 0, ""};
  c.misplaced = option;
  return c;
}

// The second line names the program as ju, so this fits only rows whose first argument is ju.
std::string unknown(const std::string& option) {
  return "Unknown option: " + option + "\nUsage: ju [options] [address [frequency]]\n";
}

INSTANTIATE_TEST_SUITE_P(
    Counts, ArgumentCount,
    ::testing::Values(ArgumentCase{{"/opt/bin/joystick-udp"}, "127.0.0.1", 5, ""},
                      ArgumentCase{{"ju", "10.1.2.3"}, "10.1.2.3", 5, ""},
                      ArgumentCase{{"ju", "10.1.2.3", "50"}, "10.1.2.3", 50, ""},
                      ArgumentCase{{"ju", "", ""}, "", 0, ""},
                      ArgumentCase{{"ju", "a", "1", "x"}, nullptr, 0, usage("ju")},
                      ArgumentCase{{"jú", "a", "1", "x", "y"}, nullptr, 0, usage("jú")},
                      // A process started without a program path.
                      ArgumentCase{{}, nullptr, 0, usage("joystick-udp")}));

// Options come first; what follows them reads exactly as a plain command line.
INSTANTIATE_TEST_SUITE_P(
    Options, ArgumentCount,
    ::testing::Values(
        ArgumentCase{{"ju", "-5"}, "-5", 5, ""},
        ArgumentCase{{"ju", "127.0.0.1", "-5"}, "127.0.0.1", -5, ""},
        misplaced({"ju", "127.0.0.1", "--help"}, "--help"),
        ArgumentCase{{"ju", "--help", "a", "b", "c"}, "127.0.0.1", 5, "", Action::Help},
        ArgumentCase{{"ju", "-h"}, "127.0.0.1", 5, "", Action::Help},
        ArgumentCase{{"ju", "--version"}, "127.0.0.1", 5, "", Action::Version},
        ArgumentCase{{"ju", "--list"}, "127.0.0.1", 5, "", Action::List},
        ArgumentCase{{"ju", "--device", "2", "--gamepad", "--mappings=db.txt", "10.0.0.1", "50"},
                     "10.0.0.1",
                     50,
                     "",
                     Action::Stream,
                     "2",
                     true,
                     "db.txt"},
        ArgumentCase{
            {"ju", "--device=Xbox", "--", "--odd"}, "--odd", 5, "", Action::Stream, "Xbox"},
        ArgumentCase{{"ju", "--", "-h", "7"}, "-h", 7, ""},
        ArgumentCase{{"ju", "--frobnicate", "10.0.0.1"}, nullptr, 0, unknown("--frobnicate")},
        ArgumentCase{{"ju", "--devices", "1"}, nullptr, 0, unknown("--devices")},
        ArgumentCase{{"ju", "--device"}, nullptr, 0, "Option --device needs a value\n"},
        ArgumentCase{{"ju", "--gamepad", "a", "1", "x"}, nullptr, 0, usage("ju")},
        ArgumentCase{{"ju", "--reconnect", "--on-change", "--broadcast", "--port", "5501",
                      "--channels=16", "10.0.0.255", "50"},
                     "10.0.0.255",
                     50,
                     "",
                     Action::Stream,
                     nullptr,
                     false,
                     nullptr,
                     {"reconnect", "on-change", "broadcast"},
                     5501,
                     16},
        // The option is named as it is declared, whichever way its value was to come.
        ArgumentCase{{"ju", "--port="}, nullptr, 0, "Option --port needs a value\n"},
        ArgumentCase{{"ju", "--channels"}, nullptr, 0, "Option --channels needs a value\n"}));

// A recording stands in for the controller: the options that choose or wait for one do not go
// with it, and --loop goes only with it.
INSTANTIATE_TEST_SUITE_P(
    Recordings, ArgumentCount,
    ::testing::Values(
        recording({"ju", "--record", "out.csv"}, "out.csv", nullptr, false),
        recording({"ju", "--replay=in.csv", "--loop", "--record", "again.csv"}, "again.csv",
                  "in.csv", true),
        ArgumentCase{{"ju", "--loop"}, nullptr, 0, "Option --loop goes with --replay\n"},
        ArgumentCase{{"ju", "--replay", "in.csv", "--gamepad"},
                     nullptr,
                     0,
                     "Option --gamepad does not go with --replay\n"},
        ArgumentCase{{"ju", "--reconnect", "--replay", "in.csv"},
                     nullptr,
                     0,
                     "Option --reconnect does not go with --replay\n"},
        ArgumentCase{{"ju", "--replay", "in.csv", "--device", "1"},
                     nullptr,
                     0,
                     "Option --device does not go with --replay\n"},
        ArgumentCase{{"ju", "--replay"}, nullptr, 0, "Option --replay needs a value\n"},
        ArgumentCase{{"ju", "--replay", "in.csv", "--hats"},
                     nullptr,
                     0,
                     "Option --hats does not go with --replay\n"}));

// What the failsafe and the safe start say when their text is wrong, and hold, which only a wait
// has room for.
INSTANTIATE_TEST_SUITE_P(
    Failsafes, ArgumentCount,
    ::testing::Values(
        ArgumentCase{{"ju", "--channels", "8", "--failsafe", "button0=2000"},
                     nullptr,
                     0,
                     "Invalid failsafe: button0=2000 (button0 is not sent with --channels 8)\n"},
        ArgumentCase{{"ju", "--safe-start", "axis2=1100..1000"},
                     nullptr,
                     0,
                     "Invalid safe start: axis2=1100..1000 (axis2's range 1100..1000 goes down)\n"},
        ArgumentCase{{"ju", "--failsafe", "hold"},
                     nullptr,
                     0,
                     "Option --failsafe hold goes with --reconnect\n"},
        ArgumentCase{{"ju", "--reconnect", "--failsafe=hold"},
                     "127.0.0.1",
                     5,
                     "",
                     Action::Stream,
                     nullptr,
                     false,
                     nullptr,
                     {"reconnect"}}));

// Hats fill the axis channels the axes leave free; the gamepad layout has the D-pad as buttons.
INSTANTIATE_TEST_SUITE_P(
    Hats, ArgumentCount,
    ::testing::Values(ArgumentCase{{"ju", "--hats"},
                                   "127.0.0.1",
                                   5,
                                   "",
                                   Action::Stream,
                                   nullptr,
                                   false,
                                   nullptr,
                                   {"hats"}},
                      ArgumentCase{{"ju", "--gamepad", "--hats"},
                                   nullptr,
                                   0,
                                   "Option --hats does not go with --gamepad, whose layout carries "
                                   "the D-pad as buttons\n"}));

// An option after the address is read as the plain command line reads it (so a plain command
// line never changes), and the program says where options go.
INSTANTIATE_TEST_SUITE_P(
    Misplaced, ArgumentCount,
    ::testing::Values(ArgumentCase{{"ju", "127.0.0.1", "--port", "5501"},
                                   nullptr,
                                   0,
                                   usage("ju") + "Options come before the address: --port\n"},
                      ArgumentCase{{"ju", "127.0.0.1", "5", "--on-change"},
                                   nullptr,
                                   0,
                                   usage("ju") + "Options come before the address: --on-change\n"},
                      misplaced({"ju", "127.0.0.1", "--on-change"}, "--on-change"),
                      misplaced({"ju", "127.0.0.1", "-h"}, "-h"),
                      // After a lone "--" every argument is plain, as the user said.
                      ArgumentCase{{"ju", "--", "127.0.0.1", "--on-change"}, "127.0.0.1", 0, ""},
                      ArgumentCase{{"ju", "--", "a", "1", "--x"}, nullptr, 0, usage("ju")}));

// A frequency argument as typed, and the number it must become.
struct FrequencyCase {
  const char* text;
  std::int32_t value;
};

class FrequencyText : public ::testing::TestWithParam<FrequencyCase> {};

// Text without a leading number gives 0 instead of an error, so the parser has no failure to
// report.
TEST_P(FrequencyText, ParsesLikeAtolAndClamps) {
  EXPECT_EQ(parseFrequency(GetParam().text), GetParam().value);
}

// Leading white space is skipped, one sign is taken, then digits up to the first other character:
// "2.5" stops at the point and gives 2, "0x10" stops at the x and gives 0, and "+-3" has no digit
// after its one sign, so it gives 0. Values past the range stop at its ends, as 2147483648 does at
// 2147483647. Clamping goes by value, not by length: a long run of zeros before 12 still gives 12.
INSTANTIATE_TEST_SUITE_P(
    Texts, FrequencyText,
    ::testing::Values(FrequencyCase{"5", 5}, FrequencyCase{"10Hz", 10}, FrequencyCase{"2.5", 2},
                      FrequencyCase{"-3", -3}, FrequencyCase{"abc", 0}, FrequencyCase{"", 0},
                      FrequencyCase{" \t\n\v\f\r+7", 7}, FrequencyCase{"007", 7},
                      FrequencyCase{"+", 0}, FrequencyCase{"-", 0}, FrequencyCase{"+-3", 0},
                      FrequencyCase{"- 3", 0}, FrequencyCase{"0x10", 0}, FrequencyCase{"1e3", 1},
                      FrequencyCase{"2147483647", kMax}, FrequencyCase{"2147483648", kMax},
                      FrequencyCase{"-2147483648", kMin}, FrequencyCase{"-2147483649", kMin},
                      FrequencyCase{"99999999999999999999999999999", kMax},
                      FrequencyCase{"-99999999999999999999999999999", kMin},
                      FrequencyCase{"00000000000000000000000000012", 12}));

// A frequency in hertz and the pause in milliseconds expected for it.
struct PeriodCase {
  std::int32_t frequency;
  std::int64_t periodMs;
};

class Period : public ::testing::TestWithParam<PeriodCase> {};

// Truncation is towards zero on both sides: 1000 / 3 gives 333, and 1000 / -1001 gives 0, not -1.
TEST_P(Period, IsThousandOverFrequencyTruncated) {
  EXPECT_EQ(periodMilliseconds(GetParam().frequency), GetParam().periodMs);
}

INSTANTIATE_TEST_SUITE_P(Frequencies, Period,
                         // Truncated (3 Hz is 333 ms), no pause past 1000 Hz, a negative frequency
                         // a negative period, and the ends of the range.
                         ::testing::Values(PeriodCase{1, 1000}, PeriodCase{3, 333},
                                           PeriodCase{1000, 1}, PeriodCase{1001, 0},
                                           PeriodCase{kMax, 0}, PeriodCase{-1, -1000},
                                           PeriodCase{-1001, 0}, PeriodCase{kMin, 0}));

}  // namespace
