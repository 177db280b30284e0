/*
 * Checks how a failsafe choice is read from its text and which frame it yields once the stream is
 * not live. One suite reads each text and applies the result to a neutral frame, or compares the
 * reason for refusing it. The other passes choices that read through notLiveFrame, with and
 * without a frame sent before.
 */
#include "failsafe/Failsafe.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace joystick_udp;

namespace {

const std::string kNames = "axis0..axis7, button0..button15";

// Channels in values count from 0 across axes and then buttons, so button0 is 8 and button15 is
// 23. A refused text leaves mode and values at their defaults, which are not looked at.
struct FailsafeCase {
  const char* text;
  int channels;
  std::string why;  // empty when it reads
  Failsafe::Mode mode = Failsafe::Mode::Values;
  std::vector<std::pair<int, std::uint16_t>> values = {};
};

class FailsafeText : public ::testing::TestWithParam<FailsafeCase> {};

TEST_P(FailsafeText, ReadsTheChoiceOrSaysWhatIsWrong) {
  const FailsafeCase& c = GetParam();
  Failsafe failsafe;
  std::string why;
  const bool read = readFailsafe(c.text, c.channels, failsafe, why);
  EXPECT_EQ(read, c.why.empty());
  EXPECT_EQ(why, c.why);
  // After a refusal only the reason counts; what the failsafe then holds is left unchecked.
  if (!read) {
    return;
  }
  EXPECT_EQ(failsafe.mode, c.mode);
  // Starting from neutral shows that apply changes the listed channels alone. For quiet and hold
  // the list is empty, so the frame must come back as it was.
  ChannelFrame frame(kFrameChannels, kChannelNeutral);
  failsafe.apply(frame);
  ChannelFrame wanted(kFrameChannels, kChannelNeutral);
  for (const auto& [channel, value] : c.values) {
    wanted[static_cast<std::size_t>(channel)] = value;
  }
  EXPECT_EQ(frame, wanted);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, FailsafeText,
    ::testing::Values(
        FailsafeCase{"quiet", 24, "", Failsafe::Mode::Quiet},
        FailsafeCase{"hold", 8, "", Failsafe::Mode::Hold},
        // A throttle on an RC receiver's channel 3, the datagram's channel 2, to its lowest.
        FailsafeCase{"axis2=1000", 16, "", Failsafe::Mode::Values, {{2, 1000}}},
        FailsafeCase{"axis0=1500,axis7=2000,button0=1000,button15=2000",
                     24,
                     "",
                     Failsafe::Mode::Values,
                     {{0, 1500}, {7, 2000}, {8, 1000}, {23, 2000}}},
        // The list's own words (ChannelItemsTest has its faults), and a value read as a value.
        FailsafeCase{"axis2", 24, "axis2 is not CHANNEL=VALUE"},
        FailsafeCase{"axis2=", 24, "axis2 has no value"},
        FailsafeCase{"axis2=2500", 24, "axis2's value 2500 is outside 1000..2000"},
        FailsafeCase{"axis8=1000", 24, "axis8 is no channel: they are " + kNames}));

// What goes out while the stream is not live, for each choice, before and after the first frame.
struct NotLiveCase {
  const char* text;
  bool anySent;
  bool sends;
  std::vector<std::pair<int, std::uint16_t>> changed = {};  // from the frame sent last, or 1500s
};

class NotLive : public ::testing::TestWithParam<NotLiveCase> {};

TEST_P(NotLive, IsTheChoicesFrame) {
  const NotLiveCase& c = GetParam();
  Failsafe failsafe;
  std::string why;
  // Asserted rather than expected, since the rest would mean nothing with a choice that was not
  // read.
  ASSERT_TRUE(readFailsafe(c.text, kFrameChannels, failsafe, why)) << why;
  // Left empty, this stands for no frame sent yet.
  ChannelFrame last;
  ChannelFrame wanted(kFrameChannels, kChannelNeutral);
  if (c.anySent) {
    for (std::size_t channel = 0; channel < wanted.size(); ++channel) {
      // Each channel gets a value of its own, 1100 for channel 0 up to 1123 for channel 23, so one
      // that is reset to 1500 or taken from another channel shows up.
      wanted[channel] = static_cast<std::uint16_t>(1100 + channel);
    }
    last = wanted;
  }
  for (const auto& [channel, value] : c.changed) {
    wanted[static_cast<std::size_t>(channel)] = value;
  }
  // Three stray values, so a frame that is sent must be replaced whole, its length included.
  ChannelFrame frame{1, 2, 3};
  EXPECT_EQ(notLiveFrame(failsafe, last, frame), c.sends);
  if (c.sends) {
    EXPECT_EQ(frame, wanted);
  }
}

// Hold has nothing to repeat before the first frame and so sends nothing, while a list of values
// still sends, with 1500 on the channels it does not name.
INSTANTIATE_TEST_SUITE_P(
    Choices, NotLive,
    ::testing::Values(NotLiveCase{"quiet", true, false}, NotLiveCase{"quiet", false, false},
                      NotLiveCase{"hold", true, true}, NotLiveCase{"hold", false, false},
                      NotLiveCase{"axis2=1000,button15=2000", true, true, {{2, 1000}, {23, 2000}}},
                      NotLiveCase{"axis2=1000", false, true, {{2, 1000}}}));

}  // namespace
