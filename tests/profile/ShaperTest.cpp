#include "profile/Shaper.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace joystick_udp;

namespace {

Profile read(const std::string& text) {
  Profile profile;
  ProfileFault fault;
  EXPECT_TRUE(readProfile(text, {}, profile, fault)) << fault.line << ": " << fault.why;
  return profile;
}

constexpr std::int64_t kMs = 1000000;

// One controller's inputs, pass after pass, and the frame each pass gives.
struct Passes {
  explicit Passes(const std::string& text, std::int64_t periodNs = 20 * kMs)
      : profile(read(text)), shaper(profile, periodNs), inputs(profile.controllers.size()) {
    for (ControllerInputs& each : inputs) {
      each.opened = 1;
      each.device = 1;
      each.axisCount = ControllerInputs::kMostAxes;
      each.buttonCount = ControllerInputs::kMostButtons;
      each.hatCount = ControllerInputs::kMostHats;
    }
  }
  std::uint16_t channel(int at, std::int64_t nowNs = 0) {
    frame.assign(kFrameChannels, kChannelNeutral);
    fed = shaper.shape(inputs.data(), frame, nowNs);
    return frame[static_cast<std::size_t>(at)];
  }
  // The channel after each pass with button pressed as the text says ('1' pressed).
  std::vector<std::uint16_t> presses(int at, int button, const std::string& states) {
    std::vector<std::uint16_t> values;
    for (const char state : states) {
      inputs[0].buttons[static_cast<std::size_t>(button)] = state == '1';
      values.push_back(channel(at));
    }
    return values;
  }

  Profile profile;
  Shaper shaper;
  std::vector<ControllerInputs> inputs;
  ChannelFrame frame;
  ChannelMask fed = kNoChannels;  // of the last pass
};

using Values = std::vector<std::uint16_t>;

TEST(Shaper, LeavesTheChannelsNoLineGives) {
  Passes passes("axis1 = 1234\n");
  passes.frame.assign(kFrameChannels, 1111);
  passes.shaper.shape(passes.inputs.data(), passes.frame, 0);
  ChannelFrame wanted(kFrameChannels, 1111);
  wanted[1] = 1234;
  EXPECT_EQ(passes.frame, wanted);
}

TEST(Shaper, AButtonAloneIsMomentary) {
  Passes passes("button0 = button3\nbutton1 = button3 reverse ends 1200..1800\n");
  EXPECT_EQ(passes.presses(8, 3, "0110"), (Values{1000, 2000, 2000, 1000}));
  EXPECT_EQ(passes.presses(9, 3, "01"), (Values{1800, 1200}));
}

// Latched by each press: a press and its release change it once, however long it is held.
TEST(Shaper, AToggleFlipsAtEachPress) {
  Passes passes("button0 = toggle button3\n");
  EXPECT_EQ(passes.presses(8, 3, "0111001001"),
            (Values{1000, 2000, 2000, 2000, 2000, 2000, 1000, 1000, 1000, 2000}));
}

TEST(Shaper, SelectTakesTheLastButtonPressed) {
  Passes passes(
      "axis4 = select button0 button1 button2 button3 button4 button5 values 1165 1295 1425 "
      "1555 1685 1815\n");
  EXPECT_EQ(passes.channel(4), 1165);  // the first position at the start
  const auto press = [&passes](int button) {
    passes.inputs[0].buttons[static_cast<std::size_t>(button)] = true;
    const std::uint16_t value = passes.channel(4);
    passes.inputs[0].buttons[static_cast<std::size_t>(button)] = false;
    passes.channel(4);
    return value;
  };
  EXPECT_EQ(press(5), 1815);
  EXPECT_EQ(passes.channel(4), 1815);  // released, it stays
  EXPECT_EQ(press(2), 1425);
  EXPECT_EQ(press(0), 1165);
  EXPECT_EQ(press(3), 1555);
  // A second button pressed while one is held takes over; the release of either changes nothing.
  passes.inputs[0].buttons[1] = true;
  EXPECT_EQ(passes.channel(4), 1295);
  passes.inputs[0].buttons[4] = true;
  EXPECT_EQ(passes.channel(4), 1685);
  passes.inputs[0].buttons[4] = false;
  EXPECT_EQ(passes.channel(4), 1685);
}

TEST(Shaper, StepGoesRoundItsValues) {
  Passes passes("axis5 = step hat0.up values 1000 1500 2000\n");
  std::vector<std::uint16_t> values;
  for (const int hat : {0, 1, 0, 1, 1, 0, 1, 0, 9, 0}) {
    passes.inputs[0].hats[0] = static_cast<std::uint8_t>(hat);  // 9: up and left, still up
    values.push_back(passes.channel(5));
  }
  EXPECT_EQ(values, (Values{1000, 1500, 1500, 2000, 2000, 2000, 1000, 1000, 1500, 1500}));
}

TEST(Shaper, AHatReadsAsAnAxisOrAsButtons) {
  Passes passes("axis0 = hat0.x\naxis1 = hat0.y\nbutton0 = hat0.right\n");
  const std::pair<int, Values> cases[] = {{0, {1500, 1500, 1000}},
                                          {kHatLeft | kHatUp, {1000, 1000, 1000}},
                                          {kHatRight | kHatDown, {2000, 2000, 2000}},
                                          {kHatLeft | kHatRight, {1500, 1500, 2000}}};
  for (const auto& [hat, wanted] : cases) {
    passes.inputs[0].hats[0] = static_cast<std::uint8_t>(hat);
    passes.channel(0);
    EXPECT_EQ((Values{passes.frame[0], passes.frame[1], passes.frame[8]}), wanted) << hat;
  }
}

// From its lowest value, at full travel for the seconds it is given, it reaches its highest and
// stays there; it holds at rest, and comes down as fast.
TEST(Shaper, AnAccumulatorMovesAtItsRateAndHolds) {
  Passes passes("axis2 = axis1 accumulate 2\n");
  std::int64_t now = 0;
  const auto after = [&](std::int16_t position, std::int64_t ms) {
    passes.inputs[0].axes[1] = position;
    std::uint16_t value = 0;
    for (std::int64_t t = 0; t < ms; t += 20) {
      now += 20 * kMs;
      value = passes.channel(2, now);
    }
    return value;
  };
  EXPECT_EQ(passes.channel(2, now), 1000);
  EXPECT_EQ(after(32767, 1000), 1500);
  EXPECT_EQ(after(0, 3000), 1500);
  EXPECT_EQ(after(32767, 500), 1750);
  EXPECT_EQ(after(32767, 5000), 2000);
  EXPECT_EQ(after(-32768, 1000), 1500);
  EXPECT_EQ(after(16384, 1000), 1750);  // half travel, half as fast
  EXPECT_EQ(after(-32768, 9000), 1000);
}

// A pass after a stall moves it by two periods' worth, not by the whole stall.
TEST(Shaper, AnAccumulatorMakesNoJumpAfterAStall) {
  Passes passes("axis2 = axis1 accumulate 2\n", 20 * kMs);
  passes.inputs[0].axes[1] = 32767;
  EXPECT_EQ(passes.channel(2, 0), 1000);
  EXPECT_EQ(passes.channel(2, 3000 * kMs), 1020);
}

// The same controller opened again (a replug, a wireless dropout) keeps what it latched, so that
// a flight mode stays; its accumulator starts at its lowest and a button held as it comes is no
// press. Another controller in its place starts everything afresh: a toggle released, a switch
// at its first value.
TEST(Shaper, AControllerOpenedAgainKeepsItsSwitches) {
  Passes passes(
      "controller stick = 0\ncontroller pedals optional = 1\n"
      "button0 = toggle pedals.button0\naxis4 = step pedals.button1 values 1100 1200 1300\n"
      "axis2 = pedals.axis0 accumulate 1\nbutton1 = toggle stick.button0\n");
  ControllerInputs& pedals = passes.inputs[1];
  ControllerInputs& stick = passes.inputs[0];
  stick.buttons[0] = true;
  pedals.axes[0] = 32767;
  passes.channel(0, 0);
  pedals.buttons[0] = true;
  pedals.buttons[1] = true;
  stick.buttons[0] = false;
  passes.channel(0, 20 * kMs);
  EXPECT_EQ((Values{passes.frame[8], passes.frame[4], passes.frame[2], passes.frame[9]}),
            (Values{2000, 1200, 1020, 1000}));
  ++pedals.opened;  // the same one again, with its buttons held
  passes.channel(0, 40 * kMs);
  EXPECT_EQ((Values{passes.frame[8], passes.frame[4], passes.frame[2]}),
            (Values{2000, 1200, 1000}));
  pedals.buttons[0] = false;
  pedals.buttons[1] = false;
  passes.channel(0, 60 * kMs);
  pedals.buttons[1] = true;  // a press now steps on from where it was
  passes.channel(0, 80 * kMs);
  EXPECT_EQ(passes.frame[4], 1300);
  ++pedals.opened;  // another one, with its buttons held
  ++pedals.device;
  passes.channel(0, 100 * kMs);
  EXPECT_EQ((Values{passes.frame[8], passes.frame[4], passes.frame[2]}),
            (Values{1000, 1100, 1000}));
  stick.buttons[0] = true;  // the stick's own toggle is its own
  passes.channel(0, 120 * kMs);
  EXPECT_EQ((Values{passes.frame[8], passes.frame[4], passes.frame[9]}),
            (Values{1000, 1100, 2000}));
}

// A line's channel carries an input while its controller has the input: a constant always, a
// select with any of its buttons; a controller that is not open has none.
TEST(Shaper, SaysWhichChannelsCarryAnInput) {
  Passes passes(
      "controller stick = 0\ncontroller pedals optional = 1\n"
      "axis0 = stick.axis1\naxis1 = stick.axis9\naxis2 = pedals.axis0\naxis3 = 1500\n"
      "axis4 = select stick.button2 stick.button30 values 1000 2000\nbutton0 = stick.hat0.up\n");
  EXPECT_EQ(passes.shaper.given(), firstChannels(5) | channelBit(8));
  ControllerInputs& stick = passes.inputs[0];
  stick.axisCount = 2;
  stick.buttonCount = 4;
  stick.hatCount = 0;
  passes.inputs[1] = ControllerInputs{};  // not open
  passes.channel(0);
  EXPECT_EQ(passes.fed, channelBit(0) | channelBit(3) | channelBit(4));
}

TEST(Shaper, ReachesAsFarAsTheProfileReads) {
  const Profile profile = read(
      "controller stick = 0\ncontroller throttle = 1\naxis0 = stick.axis3 deadband 5% "
      "radial stick.axis5\naxis4 = select throttle.button2 throttle.button40 values 1000 "
      "2000\nbutton0 = throttle.hat2.up\n");
  const Shaper shaper(profile, 20 * kMs);
  EXPECT_EQ(shaper.reach(0).axes, 6);
  EXPECT_EQ(shaper.reach(0).buttons, 0);
  EXPECT_EQ(shaper.reach(1).buttons, 41);
  EXPECT_EQ(shaper.reach(1).hats, 3);
  EXPECT_FALSE(shaper.timed());
}

}  // namespace
