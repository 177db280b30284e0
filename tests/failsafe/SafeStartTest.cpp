/*
 * Checks how the ranges of a safe start are read from text and whether a frame lies inside them.
 * Each case gives either the reason its text is refused or a row of axis2 values with the verdict
 * expected for each. The values are tried one at a time in an otherwise neutral frame.
 */
#include "failsafe/SafeStart.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace joystick_udp;

namespace {

const std::string kNames = "axis0..axis7, button0..button15";

struct RangeCase {
  const char* text;
  int channels;
  std::string why;                        // empty when it reads
  // The two lists pair up by index and must be equally long; a refused text leaves both empty, so
  // the loop over them does nothing.
  std::vector<std::uint16_t> axis2 = {};  // values of axis2 and whether each is inside
  std::vector<bool> inside = {};
};

class SafeStartText : public ::testing::TestWithParam<RangeCase> {};

TEST_P(SafeStartText, ReadsTheRangesOrSaysWhatIsWrong) {
  const RangeCase& c = GetParam();
  SafeStart safeStart;
  std::string why;
  EXPECT_EQ(readSafeStart(c.text, c.channels, safeStart, why), c.why.empty());
  EXPECT_EQ(why, c.why);
  for (std::size_t i = 0; i < c.axis2.size(); ++i) {
    // With the other channels at 1500, a second range such as button7=1500..1500 is met
    // throughout, and axis2 alone decides.
    ChannelFrame frame(kFrameChannels, kChannelNeutral);
    frame[2] = c.axis2[i];
    EXPECT_EQ(safeStart.inside(frame), c.inside[i]) << "axis2 at " << c.axis2[i];
  }
}

// Both edges belong to a range: 1000..1100 takes 1100 and refuses 1101, and 2000..2000 is a valid
// range of one value.
INSTANTIATE_TEST_SUITE_P(
    Texts, SafeStartText,
    ::testing::Values(
        // A throttle low, its edges included.
        RangeCase{"axis2=1000..1100",
                  24,
                  "",
                  {1000, 1100, 1101, 1500, 1999},
                  {true, true, false, false, false}},
        RangeCase{"axis2=2000..2000", 24, "", {1999, 2000}, {false, true}},
        RangeCase{"axis2=1000..1000,button7=1500..1500", 16, "", {1000, 1001}, {true, false}},
        RangeCase{"axis2=1100..1000", 24, "axis2's range 1100..1000 goes down"},
        RangeCase{"axis2=900..1100", 24, "axis2's lowest 900 is outside 1000..2000"},
        RangeCase{"axis2=1000..2001", 24, "axis2's highest 2001 is outside 1000..2000"},
        RangeCase{"axis2=1000", 24, "axis2's range 1000 is not LOW..HIGH"},
        RangeCase{"axis2", 24, "axis2 is not CHANNEL=LOW..HIGH"},
        RangeCase{"axis2=", 24, "axis2 has no range"},
        RangeCase{"axis2=1000..x", 24, "axis2's highest 'x' is not a whole number"},
        RangeCase{"axis2=..1100", 24, "axis2's lowest is missing"},
        // A fault of the list, as ChannelItemsTest words them all.
        RangeCase{"3=1000..1100", 24, "3 is no channel: they are " + kNames}));

}  // namespace
