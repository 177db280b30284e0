/*
 * Checks that channel names and channel numbers translate into each other, and that near misses
 * name no channel. Each case looks its name up, and where that gives a channel, turns the number
 * back into the name.
 */
#include "frame/ChannelNames.h"

#include <gtest/gtest.h>

#include <string>

using namespace joystick_udp;

namespace {

struct NameCase {
  std::string name;
  int channel;  // -1: no channel
};

class ChannelName : public ::testing::TestWithParam<NameCase> {};

// Each channel has one name, and each name one channel: the two read back into each other.
TEST_P(ChannelName, NamesOneChannel) {
  const NameCase& c = GetParam();
  EXPECT_EQ(channelNamed(c.name), c.channel);
  // There is no name to read back for -1.
  if (c.channel >= 0) {
    EXPECT_EQ(channelName(c.channel), c.name);
  }
}

// Buttons follow the eight axes, so button15 is 8 + 15 = 23. Spelling is exact: axis02 is refused,
// or channel 2 would have two names.
INSTANTIATE_TEST_SUITE_P(Names, ChannelName,
                         ::testing::Values(NameCase{"axis0", 0}, NameCase{"axis7", 7},
                                           NameCase{"button0", 8}, NameCase{"button15", 23},
                                           NameCase{"axis8", -1}, NameCase{"button16", -1},
                                           NameCase{"axis02", -1}, NameCase{"axis", -1},
                                           NameCase{"Axis2", -1}, NameCase{"axis2 ", -1},
                                           NameCase{"3", -1}, NameCase{"", -1},
                                           NameCase{"button100", -1}));

}  // namespace
