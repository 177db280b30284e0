/*
 * Runs one table of texts through both readPort and readChannelCount, since a text may suit one
 * and be refused by the other. A reader that refuses has to return false and leave the caller's
 * variable as it was.
 */
#include "options/OptionValues.h"

#include <gtest/gtest.h>

#include <string>

using namespace joystick_udp;

namespace {

struct ValueCase {
  const char* text;
  long port;     // -1: refused
  int channels;  // 0: refused
};

class OptionValue : public ::testing::TestWithParam<ValueCase> {};

TEST_P(OptionValue, ReadsDigitsOnlyWithinTheRange) {
  const ValueCase& c = GetParam();
  // No row expects 7, so a reader that writes before it refuses, or accepts without writing, shows
  // up here.
  std::uint16_t port = 7;
  EXPECT_EQ(readPort(c.text, port), c.port >= 0) << c.text;
  EXPECT_EQ(port, c.port >= 0 ? c.port : 7);
  int channels = 7;
  EXPECT_EQ(readChannelCount(c.text, channels), c.channels > 0) << c.text;
  EXPECT_EQ(channels, c.channels > 0 ? c.channels : 7);
}

// 1066 and 12 are ports but no channel counts, and 65536 is one past the largest port. Leading
// zeros pass in 008 but not in 0000008.
INSTANTIATE_TEST_SUITE_P(Texts, OptionValue,
                         ::testing::Values(ValueCase{"1", 1, 0}, ValueCase{"8", 8, 8},
                                           ValueCase{"16", 16, 16}, ValueCase{"24", 24, 24},
                                           ValueCase{"1066", 1066, 0}, ValueCase{"65535", 65535, 0},
                                           ValueCase{"65536", -1, 0}, ValueCase{"0", -1, 0},
                                           ValueCase{"", -1, 0}, ValueCase{" 8", -1, 0},
                                           ValueCase{"8 ", -1, 0}, ValueCase{"+8", -1, 0},
                                           ValueCase{"-8", -1, 0}, ValueCase{"0x10", -1, 0},
                                           ValueCase{"0000008", -1, 0}, ValueCase{"008", 8, 8},
                                           ValueCase{"12", 12, 0}));

}  // namespace
