// The frame of a controller without a profile, from its inputs alone: which channel each input
// fills, and which channels carry one.

#include "frame/DefaultLayout.h"

#include <gtest/gtest.h>

#include <string>

using namespace joystick_udp;

namespace {

struct LayoutCase {
  const char* what;
  ControllerInputs inputs;
  bool hats;
  ChannelFrame frame;
  ChannelMask fed;
};

ControllerInputs joystick(int axes, int buttons, int hats) {
  ControllerInputs inputs;
  inputs.axisCount = axes;
  inputs.buttonCount = buttons;
  inputs.hatCount = hats;
  inputs.axes.fill(-32768);
  inputs.buttons.fill(true);
  inputs.hats.fill(kHatUp | kHatRight);
  return inputs;
}

ControllerInputs gamepad(ChannelMask mapped) {
  ControllerInputs inputs = joystick(0, 0, 0);
  inputs.gamepad = true;
  inputs.mapped = mapped;
  inputs.axes[4] = 32767;  // a trigger fully pressed
  return inputs;
}

// A frame of 1500s with the runs given: {first channel, values...}.
ChannelFrame with(std::initializer_list<std::pair<int, std::vector<std::uint16_t>>> runs) {
  ChannelFrame frame(kFrameChannels, kChannelNeutral);
  for (const auto& [first, values] : runs) {
    for (std::size_t i = 0; i < values.size(); ++i) {
      frame[static_cast<std::size_t>(first) + i] = values[i];
    }
  }
  return frame;
}

class Layout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(Layout, FillsEachInputsChannelAndSaysWhichCarryOne) {
  const LayoutCase& c = GetParam();
  ChannelFrame frame{1, 2, 3};  // whatever it held before
  EXPECT_EQ(layOut(c.inputs, c.hats, frame), c.fed);
  EXPECT_EQ(frame, c.frame);
}

INSTANTIATE_TEST_SUITE_P(
    Controllers, Layout,
    ::testing::Values(
        LayoutCase{"NotOpen", ControllerInputs{}, true, with({}), kNoChannels},
        LayoutCase{"ThreeAxesFiveButtons", joystick(3, 5, 1), false,
                   with({{0, {1000, 1000, 1000}}, {8, {2000, 2000, 2000, 2000, 2000}}}),
                   firstChannels(3) | (firstChannels(13) & ~firstChannels(8))},
        // The hat takes the two channels after the last axis: left..right, then up..down.
        LayoutCase{"AHatAfterTheAxes", joystick(3, 0, 1), true,
                   with({{0, {1000, 1000, 1000, 2000, 1000}}}), firstChannels(5)},
        // Seven axes leave one channel, which a hat cannot use.
        LayoutCase{"NoRoomForAHat", joystick(7, 0, 2), true,
                   with({{0, std::vector<std::uint16_t>(7, 1000)}}), firstChannels(7)},
        LayoutCase{"PastTheFrame", joystick(12, 20, 0), false,
                   with({{0, std::vector<std::uint16_t>(8, 1000)},
                         {8, std::vector<std::uint16_t>(16, 2000)}}),
                   kEveryChannel},
        // A gamepad's mapping says what it has: here the left stick, a trigger and A.
        LayoutCase{"GamepadMapping",
                   gamepad(channelBit(0) | channelBit(1) | channelBit(4) | channelBit(8)), false,
                   with({{0, {1000, 1000, 1500, 1500, 1999}}, {8, {2000}}}),
                   channelBit(0) | channelBit(1) | channelBit(4) | channelBit(8)}),
    [](const auto& test) { return std::string(test.param.what); });

TEST(Layout, PutsEachHatWhereItsTwoChannelsAreFree) {
  EXPECT_EQ(hatChannel(0, 0), 0);
  EXPECT_EQ(hatChannel(2, 1), 4);
  EXPECT_EQ(hatChannel(6, 0), 6);
  EXPECT_EQ(hatChannel(6, 1), -1);
  EXPECT_TRUE(hatHasOneChannel(7, 0));
  EXPECT_FALSE(hatHasOneChannel(8, 0));
  EXPECT_EQ(hatChannel(-1, 0), 0) << "a count SDL could not give is none";
}

}  // namespace
