/*
 * Checks the reading of the command line with tables of cases: which arguments give settings and
 * which the usage line, how the frequency's text becomes a number, and how that number becomes a
 * period in milliseconds. Each table feeds one parameterized test, so a new case is a new row.
 */
#include "app/CommandLine.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "support/CapturedOutput.h"

namespace {

constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

// One command line and its outcome. A row with an address expects success and leaves usage null; a
// row without one names in usage the program as the usage line shows it, and its frequency is not
// looked at.
struct ArgumentCase {
  std::vector<const char*> arguments;  // argv, program path first
  const char* address;                 // null when the usage line is expected
  std::int32_t frequency;
  const char* usage;
};

class ArgumentCount : public ::testing::TestWithParam<ArgumentCase> {};

TEST_P(ArgumentCount, SelectsTheSettingsOrPrintsUsage) {
  const ArgumentCase& c = GetParam();
  std::vector<char*> argv;
  for (const char* argument : c.arguments) {
    argv.push_back(const_cast<char*>(argument));
  }
  // The closing null that main's argv has; it is not counted in the size passed on. For the row
  // with no arguments it is the only element.
  argv.push_back(nullptr);
  Settings settings;
  CapturedOutput output;
  const bool parsed = parseCommandLine(static_cast<int>(c.arguments.size()), argv.data(), settings);
  EXPECT_EQ(output.out(), "");
  if (c.address == nullptr) {
    EXPECT_FALSE(parsed);
    EXPECT_EQ(output.err(), std::string("Usage: ") + c.usage + " send.ip.addr.v4 [Frequency]\n");
  } else {
    EXPECT_TRUE(parsed);
    EXPECT_EQ(output.err(), "");
    EXPECT_STREQ(settings.address, c.address);
    EXPECT_EQ(settings.frequency, c.frequency);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Counts, ArgumentCount,
    ::testing::Values(ArgumentCase{{"/opt/bin/joystick-udp"}, "127.0.0.1", 5, nullptr},
                      ArgumentCase{{"ju", "10.1.2.3"}, "10.1.2.3", 5, nullptr},
                      ArgumentCase{{"ju", "10.1.2.3", "50"}, "10.1.2.3", 50, nullptr},
                      ArgumentCase{{"ju", "", ""}, "", 0, nullptr},
                      ArgumentCase{{"./ju", "a", "1", "x"}, nullptr, 0, "./ju"},
                      ArgumentCase{{"jú", "a", "1", "x", "y"}, nullptr, 0, "jú"},
                      // A process started without a program path.
                      ArgumentCase{{}, nullptr, 0, "joystick-udp"}));

struct FrequencyCase {
  const char* text;
  std::int32_t value;
};

class FrequencyText : public ::testing::TestWithParam<FrequencyCase> {};

TEST_P(FrequencyText, ParsesLikeAtolAndClamps) {
  EXPECT_EQ(parseFrequency(GetParam().text), GetParam().value);
}

// Blanks and one sign may lead, then digits count up to the first other character: "0x10" stops at
// the x and gives 0, "1e3" gives 1. One past either limit stays at the limit, while a long run of
// leading zeros is no overflow.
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

struct PeriodCase {
  std::int32_t frequency;
  std::int64_t periodMs;
};

class Period : public ::testing::TestWithParam<PeriodCase> {};

TEST_P(Period, IsThousandOverFrequencyTruncated) {
  EXPECT_EQ(periodMilliseconds(GetParam().frequency), GetParam().periodMs);
}

// Truncation goes toward zero on both sides: 1000 / 7 is 142.86 and gives 142, and both 1001 and
// -1001 give 0. A negative frequency keeps its sign in the period.
INSTANTIATE_TEST_SUITE_P(
    Frequencies, Period,
    ::testing::Values(PeriodCase{1, 1000}, PeriodCase{5, 200}, PeriodCase{3, 333},
                      PeriodCase{7, 142}, PeriodCase{400, 2}, PeriodCase{501, 1},
                      PeriodCase{1000, 1}, PeriodCase{1001, 0}, PeriodCase{5000, 0},
                      PeriodCase{kMax, 0}, PeriodCase{-1, -1000}, PeriodCase{-2, -500},
                      PeriodCase{-1000, -1}, PeriodCase{-1001, 0}, PeriodCase{kMin, 0}));

}  // namespace
