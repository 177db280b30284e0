/*
 * Drives the joystick reader against SDL virtual pads and checks the channel values, the inputs
 * per controller and the exact lines it prints. A test usually plugs pads in, sets their controls,
 * opens a reader and then reads; values set on a virtual pad take effect at SDL's next joystick
 * update, which the read brings about. The fixture holds SDL up before the reader exists, since
 * virtual pads need the joystick subsystem. Frames are laid out from the first controller's
 * inputs, so tests with several controllers look at the reader's inputs as well. Tables cover
 * axis, trigger, button and hat mappings, and the last test compares the gamepad layout's names
 * with SDL's.
 */
#include "joystick/JoystickReader.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "VirtualJoystick.h"
#include "frame/DefaultLayout.h"
#include "frame/GamepadLayout.h"
#include "support/CapturedOutput.h"

using namespace joystick_udp;

namespace {

// A read of the reader, and the first controller's inputs in the frame's layout, as the run makes
// the frame of them; the channels that carry an input in fed.
Take readFrame(JoystickReader& reader, ChannelFrame& frame, bool hats = false,
               ChannelMask* fed = nullptr) {
  const Take take = reader.read();
  // With any other result neither frame nor fed is written. The tests of a failed read rely on
  // this when they expect the frame to keep its earlier values.
  if (take == Take::Frame || take == Take::Recentred) {
    const ChannelMask carried = layOut(reader.inputs()[0], hats, frame);
    if (fed != nullptr) {
      *fed = carried;
    }
  }
  return take;
}

// Keeps the joystick subsystem up before the reader starts, so virtual pads can be plugged in
// for it to find. The reader's destructor shuts all of SDL down.
class JoystickReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Without this hint SDL's start installs handlers for SIGINT and SIGTERM that turn them into
    // quit events, and an interrupt would no longer end the test program. It has to be set before
    // SDL_Init to count.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // A fatal failure in SetUp makes GoogleTest skip the test's body, so no pad is plugged into a
    // subsystem that isn't running.
    ASSERT_EQ(SDL_Init(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
  }
  // This runs after the test's body, so a reader made there is already destroyed and has shut SDL
  // down. A second SDL_Quit does no harm, and it is the one that cleans up when a test made no
  // reader.
  void TearDown() override { SDL_Quit(); }

  // Plugs in a pad and returns a handle to move its controls with.
  SDL_Joystick* plug(const VirtualPad& pad) {
    const int index = attachVirtualPad(pad);
    // EXPECT rather than ASSERT, because GoogleTest's fatal assertions return without a value and
    // so can't be used in a function that returns a handle.
    EXPECT_GE(index, 0) << SDL_GetError();
    // SDL counts the opens of one device, so this handle and the reader's own refer to the same
    // joystick, and the reader closing its own leaves this one usable while SDL is up.
    SDL_Joystick* joystick = SDL_JoystickOpen(index);
    EXPECT_NE(joystick, nullptr) << SDL_GetError();
    return joystick;
  }

  // Captures the opening lines, which the calling test isn't about, and shows the errors if
  // opening fails. The fatal assertion leaves just this function, so the caller goes on to its
  // read.
  static void openQuietly(JoystickReader& reader) {
    CapturedOutput output;
    ASSERT_TRUE(reader.open()) << output.err();
  }
};

struct FrameCase {
  const char* what;
  int axes;
  int buttons;
  std::vector<Sint16> positions;  // for axes 0.., the rest stay at 0
  std::vector<int> pressed;       // button indices
  std::vector<std::uint16_t> expected;
  ChannelMask fed;  // the channels that carry an input
};

// The channels from..to, both included.
constexpr ChannelMask span(int from, int to) {
  // For example, span(8, 11) takes the first 12 channels and clears the first 8 of them, which
  // leaves 8, 9, 10 and 11.
  return firstChannels(to + 1) & ~firstChannels(from);
}

// Builds a frame from runs of a count and a value. In the TwoAxesFourButtons row the counts 1, 1,
// 6, 1, 1, 1, 1 and 12 add up to the frame's 24 channels; a row whose counts don't add up fails
// the comparison by its length.
std::vector<std::uint16_t> channels(std::initializer_list<std::pair<int, std::uint16_t>> runs) {
  std::vector<std::uint16_t> all;
  for (const auto& [count, value] : runs) {
    all.insert(all.end(), static_cast<std::size_t>(count), value);
  }
  return all;
}

class FrameContents : public JoystickReaderTest, public ::testing::WithParamInterface<FrameCase> {};

// The controls are set before the reader opens the pad, so its first read must already show them.
// The mask is checked beside the frame because a value of 1500 alone can't tell a centred axis
// from a channel without a source.
TEST_P(FrameContents, MapsAxesAndButtonsOntoChannels) {
  const FrameCase& c = GetParam();
  SDL_Joystick* pad = plug({c.axes, c.buttons, 1, "Pad"});
  for (std::size_t i = 0; i < c.positions.size(); ++i) {
    SDL_JoystickSetVirtualAxis(pad, static_cast<int>(i), c.positions[i]);
  }
  for (const int button : c.pressed) {
    SDL_JoystickSetVirtualButton(pad, button, SDL_PRESSED);
  }
  JoystickReader reader;
  openQuietly(reader);
  ChannelFrame frame;
  ChannelMask fed = kNoChannels;
  ASSERT_EQ(readFrame(reader, frame, false, &fed), Take::Frame);
  EXPECT_EQ(frame, c.expected);
  EXPECT_EQ(fed, c.fed);
}

// In the first row axes 0 and 1 fill channels 0 and 1, and the four buttons fill 8 to 11: pressed
// is 2000 and released 1000, while a button the pad lacks stays at 1500 and out of the mask. In
// the second, the axes at 32767 are the ninth and tenth, so a 1999 in the frame would show that
// one of them had leaked in.
INSTANTIATE_TEST_SUITE_P(
    Devices, FrameContents,
    ::testing::Values(
        // Channels without a source stay neutral, buttons included.
        FrameCase{"TwoAxesFourButtons",
                  2,
                  4,
                  {-32768, 32767},
                  {0, 2},
                  channels({{1, 1000},
                            {1, 1999},
                            {6, 1500},
                            {1, 2000},
                            {1, 1000},
                            {1, 2000},
                            {1, 1000},
                            {12, 1500}}),
                  span(0, 1) | span(8, 11)},
        // Axes past the eighth and buttons past the sixteenth have no channel.
        FrameCase{"TenAxesTwentyButtons",
                  10,
                  20,
                  {-16384, -16384, -16384, -16384, -16384, -16384, -16384, -16384, 32767, 32767},
                  {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19},
                  channels({{8, 1250}, {16, 2000}}),
                  kEveryChannel},
        FrameCase{"AtRest", 8, 16, {}, {}, channels({{8, 1500}, {16, 1000}}), kEveryChannel},
        FrameCase{"NoControls", 0, 0, {}, {}, channels({{24, 1500}}), kNoChannels}),
    [](const auto& test) { return std::string(test.param.what); });

TEST_F(JoystickReaderTest, DescribesTheOpenedJoystick) {
  // The values are axes, buttons, hats and name, in that order; balls aren't given, and the reader
  // reports 0 of them.
  plug({6, 12, 1, "Test Pad"});
  JoystickReader reader;
  CapturedOutput output;
  ASSERT_TRUE(reader.open());
  EXPECT_EQ(output.out(),
            "Found 1 joystick(s)\n"
            "Opened joystick: Test Pad\n"
            "Axes: 6, Buttons: 12, Balls: 0, Hats: 1\n");
  EXPECT_EQ(output.err(), "");
  EXPECT_EQ(reader.name(), "Test Pad");
}

TEST_F(JoystickReaderTest, OpensOnlyTheFirstOfTwoJoysticks) {
  SDL_Joystick* first = plug({2, 2, 0, "First"});
  SDL_Joystick* second = plug({2, 2, 0, "Second"});
  // A different button is held on each pad, so the frame itself tells which one was read: the
  // first pad gives 2000 on channel 8 and 1000 on channel 9, and the second would give the
  // reverse.
  SDL_JoystickSetVirtualButton(first, 0, SDL_PRESSED);
  SDL_JoystickSetVirtualButton(second, 1, SDL_PRESSED);
  JoystickReader reader;
  CapturedOutput output;
  ASSERT_TRUE(reader.open());
  EXPECT_EQ(output.out(),
            "Found 2 joystick(s)\n"
            "Opened joystick: First\n"
            "Axes: 2, Buttons: 2, Balls: 0, Hats: 0\n");
  ChannelFrame frame;
  ASSERT_EQ(readFrame(reader, frame), Take::Frame);
  EXPECT_EQ(frame[8], 2000);
  EXPECT_EQ(frame[9], 1000);
}

TEST_F(JoystickReaderTest, WithoutJoystickOpenFailsAndStillShutsSdlDown) {
  {
    JoystickReader reader;
    CapturedOutput output;
    EXPECT_FALSE(reader.open());
    EXPECT_EQ(output.out(), "");
    EXPECT_EQ(output.err(), "No joysticks found\n");
    ChannelFrame frame;
    // Reading after a failed open is allowed and reports the controller as unplugged.
    EXPECT_EQ(readFrame(reader, frame), Take::Unplugged);
  }
  // Asked with 0, SDL returns the mask of the subsystems that are up. The inner block has
  // destroyed the reader by now, and SetUp's own start of the joystick subsystem must be undone
  // too, which closing just the reader's share would not do.
  EXPECT_EQ(SDL_WasInit(0), 0u);
}

TEST_F(JoystickReaderTest, ReadBeforeOpenFails) {
  plug({2, 2, 0, "Pad"});
  JoystickReader reader;
  // Three odd values, which no layout would give, make any write to the frame show, be it to its
  // values or its length.
  ChannelFrame frame{1, 2, 3};
  EXPECT_EQ(readFrame(reader, frame), Take::Unplugged);
  EXPECT_EQ(frame, (ChannelFrame{1, 2, 3}));
}

TEST_F(JoystickReaderTest, UnpluggedJoystickFailsReadAndLeavesFrame) {
  SDL_Joystick* pad = plug({2, 2, 0, "Pad"});
  SDL_JoystickSetVirtualAxis(pad, 0, 32767);
  JoystickReader reader;
  openQuietly(reader);
  ChannelFrame frame;
  ASSERT_EQ(readFrame(reader, frame), Take::Frame);
  const ChannelFrame sampled = frame;

  // Detaching goes by the instance ID, which stays with a device while it is plugged in, whereas
  // an index shifts as devices come and go.
  ASSERT_TRUE(detachVirtualInstance(SDL_JoystickInstanceID(pad)));
  EXPECT_EQ(readFrame(reader, frame), Take::Unplugged);
  // The second read checks that the loss is lasting: the reader doesn't report it once and then
  // return to giving frames.
  EXPECT_EQ(readFrame(reader, frame), Take::Unplugged);
  EXPECT_EQ(frame, sampled);
}

// One change of a control between passes, and the channel value the next read must show.
struct Move {
  bool axis;  // else a button
  int index;
  Sint16 value;  // a position, or 1 pressed and 0 released
  std::size_t channel;
  std::uint16_t expected;
};

TEST_F(JoystickReaderTest, FollowsTheControlsWithoutQueueingEvents) {
  SDL_Joystick* pad = plug({8, 16, 0, "Pad"});
  JoystickReader reader;
  openQuietly(reader);
  ChannelFrame frame;
  ASSERT_EQ(readFrame(reader, frame), Take::Frame);
  // Kept from after the first read, which sized the frame. The same pointer at the end shows that
  // the later reads wrote into that storage instead of allocating anew.
  const std::uint16_t* storage = frame.data();
  // The steps build on one another, as a control stays where it was last put. Axes 5 and 7 are not
  // moved back, so from the second round on their steps check that an unchanged control keeps its
  // value.
  const Move moves[] = {
      {true, 0, -25000, 0, 1118}, {true, 7, 25000, 7, 1881}, {false, 0, 1, 8, 2000},
      {false, 15, 1, 23, 2000},   {true, 0, 0, 0, 1500},     {false, 0, 0, 8, 1000},
      {true, 3, -32768, 3, 1000}, {true, 3, 32767, 3, 1999}, {false, 15, 0, 23, 1000},
      {true, 5, -1, 5, 1499},
  };
  for (int round = 0; round < 5; ++round) {  // many passes, each change seen on the next
    for (const Move& move : moves) {
      if (move.axis) {
        SDL_JoystickSetVirtualAxis(pad, move.index, move.value);
      } else {
        SDL_JoystickSetVirtualButton(pad, move.index, static_cast<Uint8>(move.value));
      }
      ASSERT_EQ(readFrame(reader, frame), Take::Frame);
      EXPECT_EQ(frame[move.channel], move.expected) << "channel " << move.channel;
    }
  }
  // The program never reads events, so none may pile up; and the frame's storage is reused.
  EXPECT_EQ(SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_JOYAXISMOTION, SDL_JOYBATTERYUPDATED), 0);
  EXPECT_EQ(frame.data(), storage);
}

// A position and the channel it gives, for the axis and the trigger tables.
struct PositionCase {
  Sint16 position;
  std::uint16_t channel;
};

class AxisMapping : public ::testing::TestWithParam<PositionCase> {};

TEST_P(AxisMapping, TruncatesOntoTheChannelRange) {
  EXPECT_EQ(axisToChannel(GetParam().position), GetParam().channel);
}

INSTANTIATE_TEST_SUITE_P(Positions, AxisMapping,
                         ::testing::Values(PositionCase{-32768, 1000}, PositionCase{-32703, 1000},
                                           PositionCase{-32702, 1001}, PositionCase{-16384, 1250},
                                           PositionCase{-66, 1498}, PositionCase{-65, 1499},
                                           PositionCase{-1, 1499}, PositionCase{0, 1500},
                                           PositionCase{65, 1500}, PositionCase{66, 1501},
                                           PositionCase{16384, 1750}, PositionCase{32767, 1999}));

class TriggerMapping : public ::testing::TestWithParam<PositionCase> {};

TEST_P(TriggerMapping, RunsFromReleasedToFullyPressed) {
  EXPECT_EQ(triggerToChannel(GetParam().position), GetParam().channel);
}

// A trigger uses the positive half for the full range: 32 * 1000 / 32768 is 0.98 and stays at
// 1000, 33 gives 1.007 and so 1001, and 16384 is the middle, 1500. Negative positions are held at
// 1000 instead of running below the channel's range.
INSTANTIATE_TEST_SUITE_P(Positions, TriggerMapping,
                         ::testing::Values(PositionCase{-32768, 1000}, PositionCase{-1, 1000},
                                           PositionCase{0, 1000}, PositionCase{32, 1000},
                                           PositionCase{33, 1001}, PositionCase{16384, 1500},
                                           PositionCase{32767, 1999}));

struct GamepadCase {
  const char* what;
  int axes;
  int buttons;
  // The virtual pad's raw trigger axis spans the whole signed range; SDL's gamepad mapping turns
  // that into 0 to 32767, so -32768 here ends as 1000.
  std::vector<Sint16> positions;  // sticks, then triggers from -32768 (released)
  std::vector<int> pressed;
  std::vector<std::uint16_t> expected;
  ChannelMask fed;
};

class GamepadFrame : public JoystickReaderTest,
                     public ::testing::WithParamInterface<GamepadCase> {};

// SDL's layout whatever the pad: sticks, triggers, two unused channels, then A to Misc1; what
// the mapping lacks stays at 1500.
TEST_P(GamepadFrame, FillsSdlsStandardLayout) {
  const GamepadCase& c = GetParam();
  VirtualPad pad;
  pad.axes = c.axes;
  pad.buttons = c.buttons;
  pad.gamepad = true;
  SDL_Joystick* joystick = plug(pad);
  for (std::size_t axis = 0; axis < c.positions.size(); ++axis) {
    SDL_JoystickSetVirtualAxis(joystick, static_cast<int>(axis), c.positions[axis]);
  }
  for (const int button : c.pressed) {
    SDL_JoystickSetVirtualButton(joystick, button, 1);
  }
  JoystickReader reader;
  JoystickChoice choice;
  choice.gamepad = true;
  CapturedOutput output;
  ASSERT_TRUE(reader.open(choice)) << output.err();
  ChannelFrame frame;
  ChannelMask fed = kNoChannels;
  ASSERT_EQ(readFrame(reader, frame, false, &fed), Take::Frame);
  EXPECT_EQ(frame, c.expected);
  EXPECT_EQ(fed, c.fed);
  // Closed while the reader is still in scope, because the reader's destructor shuts SDL down and
  // the handle would be dead after that.
  SDL_JoystickClose(joystick);
}

// Buttons follow from channel 8, so 0, 2, 11 and 15 show as 2000 on channels 8, 10, 19 and 23.
// Without triggers, channels 4 and 5 stay at 1500 and out of the mask; a released trigger would
// give 1000 there, so the two cases can be told apart.
INSTANTIATE_TEST_SUITE_P(Layouts, GamepadFrame,
                         ::testing::Values(GamepadCase{"Full",
                                                       6,
                                                       16,
                                                       {-32768, -16384, -1, 16384, -32768, 32767},
                                                       {0, 2, 11, 15},
                                                       {1000, 1250, 1499, 1750, 1000, 1999,
                                                        1500, 1500, 2000, 1000, 2000, 1000,
                                                        1000, 1000, 1000, 1000, 1000, 1000,
                                                        1000, 2000, 1000, 1000, 1000, 2000},
                                                       span(0, 5) | span(8, 23)},
                                           GamepadCase{"NoTriggersFewButtons",
                                                       4,
                                                       10,
                                                       {32767, 0, 0, -32768},
                                                       {9},
                                                       channels({{1, 1999},
                                                                 {1, 1500},
                                                                 {1, 1500},
                                                                 {1, 1000},
                                                                 {4, 1500},
                                                                 {9, 1000},
                                                                 {1, 2000},
                                                                 {6, 1500}}),
                                                       span(0, 3) | span(8, 17)}),
                         [](const auto& test) { return std::string(test.param.what); });

// The pad is found, but with no gamepad mapping the open fails instead of falling back to the
// plain layout of axes and buttons.
TEST_F(JoystickReaderTest, GamepadWithoutMappingIsRefused) {
  VirtualPad pad;
  pad.name = "Plain Stick";
  plug(pad);
  JoystickReader reader;
  JoystickChoice choice;
  choice.gamepad = true;
  CapturedOutput output;
  EXPECT_FALSE(reader.open(choice));
  EXPECT_EQ(output.out(), "Found 1 joystick(s)\n");
  EXPECT_EQ(output.err(), "No gamepad mapping for: Plain Stick\n");
}

struct DeviceCase {
  const char* which;
  const char* opened;  // null when none matches
};

class DeviceSelection : public JoystickReaderTest,
                        public ::testing::WithParamInterface<DeviceCase> {};

// Three pads; the text picks one by index, part of its name or its GUID, or none.
TEST_P(DeviceSelection, OpensTheFirstMatch) {
  for (const char* name : {"Alpha Pad", "Beta Pad", "Gamma"}) {
    VirtualPad pad;
    pad.axes = 2;
    pad.name = name;
    plug(pad);
  }
  std::string which = GetParam().which;
  // The GUID is known only once SDL has made the pad, so the table holds this marker and the real
  // text is put in here. The row expects the third pad, so its GUID has to differ from those of
  // the two before it.
  if (which == "guid of 2") {
    // Room for 32 hexadecimal digits and the closing null.
    char guid[33];
    SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(2), guid, sizeof guid);
    which = guid;
  }
  JoystickReader reader;
  JoystickChoice choice;
  // The choice points into the string which, so that string must stay as it is until the open is
  // done.
  choice.device = which.c_str();
  CapturedOutput output;
  const bool opened = reader.open(choice);
  if (GetParam().opened == nullptr) {
    EXPECT_FALSE(opened);
    EXPECT_EQ(output.out(), "Found 3 joystick(s)\n");
    EXPECT_EQ(output.err(), "No joystick matches: " + which + "\n");
  } else {
    EXPECT_TRUE(opened) << output.err();
    EXPECT_EQ(reader.name(), GetParam().opened);
    EXPECT_EQ(output.err(), "");
  }
}

// The text pad is part of two names and takes the lower index. Index 3 is one past the last of the
// three pads, so it matches nothing.
INSTANTIATE_TEST_SUITE_P(
    Choices, DeviceSelection,
    ::testing::Values(DeviceCase{"1", "Beta Pad"}, DeviceCase{"0", "Alpha Pad"},
                      DeviceCase{"pad", "Alpha Pad"}, DeviceCase{"GAMMA", "Gamma"},
                      DeviceCase{"guid of 2", "Gamma"}, DeviceCase{"3", nullptr},
                      DeviceCase{"Delta", nullptr}, DeviceCase{"/dev/input/event99", nullptr}));

struct HatCase {
  Uint8 position;  // SDL's mask
  std::uint16_t leftRight;
  std::uint16_t upDown;
};

class HatPosition : public JoystickReaderTest, public ::testing::WithParamInterface<HatCase> {};

// With --hats, each of the nine positions of a hat as its two channels, after the pad's axes.
TEST_P(HatPosition, FillsTwoAxisChannels) {
  SDL_Joystick* pad = plug({2, 4, 1, "Pad"});
  SDL_JoystickSetVirtualHat(pad, 0, GetParam().position);
  JoystickReader reader;
  JoystickChoice choice;
  choice.hats = true;
  CapturedOutput output;
  ASSERT_TRUE(reader.open(choice)) << output.err();
  ChannelFrame frame;
  ASSERT_EQ(readFrame(reader, frame, true), Take::Frame);
  // The pad has two axes on channels 0 and 1, so its hat takes 2 and 3. Channel 4 must still be
  // neutral, as one hat fills no more than two.
  EXPECT_EQ(frame[2], GetParam().leftRight);
  EXPECT_EQ(frame[3], GetParam().upDown);
  EXPECT_EQ(frame[4], kChannelNeutral);
}

// Left and up give 1000, right and down 2000, and a diagonal sets both channels at once. The high
// end is exactly 2000, unlike a real axis, which stops at 1999.
INSTANTIATE_TEST_SUITE_P(
    Positions, HatPosition,
    ::testing::Values(HatCase{SDL_HAT_CENTERED, 1500, 1500}, HatCase{SDL_HAT_UP, 1500, 1000},
                      HatCase{SDL_HAT_RIGHTUP, 2000, 1000}, HatCase{SDL_HAT_RIGHT, 2000, 1500},
                      HatCase{SDL_HAT_RIGHTDOWN, 2000, 2000}, HatCase{SDL_HAT_DOWN, 1500, 2000},
                      HatCase{SDL_HAT_LEFTDOWN, 1000, 2000}, HatCase{SDL_HAT_LEFT, 1000, 1500},
                      HatCase{SDL_HAT_LEFTUP, 1000, 1000}));

struct HatRoomCase {
  const char* what;
  int axes;
  int hats;
  bool asked;        // --hats
  std::string said;  // after the counts' line
  std::vector<std::uint16_t> axisChannels;
};

class HatRoom : public JoystickReaderTest, public ::testing::WithParamInterface<HatRoomCase> {};

// Hats take the axis channels after the last axis, two each, as far as they go; the opening lines
// say where each went. Without --hats nothing changes.
TEST_P(HatRoom, PlacesEachHatAfterTheAxes) {
  const HatRoomCase& c = GetParam();
  SDL_Joystick* pad = plug({c.axes, 4, c.hats, "Pad"});
  for (int hat = 0; hat < c.hats; ++hat) {
    // The first hat gives 2000 and 1000, the others 1000 and 1500, so the expected channels show
    // which hat landed where and not merely that one did.
    SDL_JoystickSetVirtualHat(pad, hat, hat == 0 ? SDL_HAT_RIGHTUP : SDL_HAT_LEFT);
  }
  JoystickReader reader;
  JoystickChoice choice;
  choice.hats = c.asked;
  CapturedOutput output;
  ASSERT_TRUE(reader.open(choice)) << output.err();
  ChannelFrame frame;
  ASSERT_EQ(readFrame(reader, frame, c.asked), Take::Frame);
  EXPECT_EQ(output.out(),
            "Found 1 joystick(s)\nOpened joystick: Pad\nAxes: " + std::to_string(c.axes) +
                ", Buttons: 4, Balls: 0, Hats: " + std::to_string(c.hats) + "\n" + c.said);
  // The comparison stops at the axis channels, as the pad's four buttons fill channels beyond them
  // that aren't the point here.
  EXPECT_EQ(std::vector<std::uint16_t>(frame.begin(), frame.begin() + kAxisChannels),
            c.axisChannels);
}

// There are eight axis channels: six axes leave 6 and 7 for the first hat and nothing for the
// second. With seven axes the single free channel stays at 1500 rather than carrying half a hat.
// NotAsked holds its hats in the same positions, yet prints nothing and leaves the channels
// centred.
INSTANTIATE_TEST_SUITE_P(
    Layouts, HatRoom,
    ::testing::Values(HatRoomCase{"OneFitsOneDoesNot",
                                  6,
                                  2,
                                  true,
                                  "Hat 1 of 2 on channels 6 and 7\n"
                                  "Hat 2 of 2 has no free axis channels\n",
                                  {1500, 1500, 1500, 1500, 1500, 1500, 2000, 1000}},
                      HatRoomCase{"NoneFits", 8, 1, true, "Hat 1 of 1 has no free axis channels\n",
                                  channels({{8, 1500}})},
                      // One channel is free, and a hat needs two.
                      HatRoomCase{"OneChannelFree", 7, 1, true,
                                  "Hat 1 of 1 needs two free axis channels, and one is\n",
                                  channels({{8, 1500}})},
                      HatRoomCase{"TwoFit",
                                  2,
                                  2,
                                  true,
                                  "Hat 1 of 2 on channels 2 and 3\n"
                                  "Hat 2 of 2 on channels 4 and 5\n",
                                  {1500, 1500, 2000, 1000, 1000, 1500, 1500, 1500}},
                      HatRoomCase{"NotAsked", 2, 2, false, "", channels({{8, 1500}})}),
    [](const auto& test) { return std::string(test.param.what); });

}  // namespace

// The choices of a profile that names a stick, a throttle and pedals, each read as far as it
// reaches.
std::vector<JoystickChoice> hotas(bool pedalsOptional) {
  std::vector<JoystickChoice> choices(3);
  const char* const names[] = {"Stick", "Throttle", "Pedals"};
  const char* const labels[] = {"stick", "throttle", "pedals"};
  for (std::size_t i = 0; i < choices.size(); ++i) {
    // The names are string literals, so the pointers stay valid after this function and its array
    // are gone.
    choices[i].device = names[i];
    choices[i].label = labels[i];
    choices[i].readAxes = 2;
    choices[i].readButtons = 2;
    choices[i].readHats = 1;
  }
  // The pedals alone can be optional; the stick and the throttle are required in either form.
  choices[2].optional = pedalsOptional;
  return choices;
}

TEST_F(JoystickReaderTest, OpensEachControllerOfSeveralOnItsOwn) {
  // Plugged in out of order, with a device none of them takes among them.
  SDL_Joystick* pedals = plug({1, 0, 0, "Pedals"});
  plug({4, 4, 0, "Gamepad"});
  SDL_Joystick* throttle = plug({3, 2, 0, "Throttle"});
  SDL_Joystick* stick = plug({2, 4, 1, "Stick"});
  SDL_JoystickSetVirtualAxis(stick, 0, -32768);
  SDL_JoystickSetVirtualButton(stick, 1, SDL_PRESSED);
  SDL_JoystickSetVirtualButton(stick, 3, SDL_PRESSED);  // read for the frame, as the first
  SDL_JoystickSetVirtualHat(stick, 0, SDL_HAT_LEFT);
  SDL_JoystickSetVirtualAxis(throttle, 1, 32767);
  // Held at full travel so that a read past readAxes would show: the input is expected to stay 0
  // below.
  SDL_JoystickSetVirtualAxis(throttle, 2, 32767);  // past what the choice reads
  SDL_JoystickSetVirtualAxis(pedals, 0, 1234);
  JoystickReader reader;
  CapturedOutput output;
  ASSERT_TRUE(reader.open(hotas(false)));
  EXPECT_EQ(output.out(),
            "Found 4 joystick(s)\n"
            "Opened joystick: Stick (stick)\n"
            "Axes: 2, Buttons: 4, Balls: 0, Hats: 1\n"
            "Opened joystick: Throttle (throttle)\n"
            "Axes: 3, Buttons: 2, Balls: 0, Hats: 0\n"
            "Opened joystick: Pedals (pedals)\n"
            "Axes: 1, Buttons: 0, Balls: 0, Hats: 0\n");
  ChannelFrame frame;
  ASSERT_EQ(readFrame(reader, frame), Take::Frame);
  // The first controller fills the frame as alone, and is read as far as the frame goes; the
  // inputs are each one's, as far as read.
  EXPECT_EQ(frame, channels({{1, 1000},
                             {1, 1500},
                             {6, 1500},
                             {1, 1000},
                             {1, 2000},
                             {1, 1000},
                             {1, 2000},
                             {12, 1500}}));
  const ControllerInputs* inputs = reader.inputs();
  EXPECT_EQ(inputs[0].axes[0], -32768);
  EXPECT_EQ(inputs[0].buttons[1], true);
  EXPECT_EQ(inputs[0].buttons[3], true);
  EXPECT_EQ(inputs[0].hats[0], SDL_HAT_LEFT);
  EXPECT_EQ(inputs[1].axes[1], 32767);
  EXPECT_EQ(inputs[1].axes[2], 0);
  // The pedals have one axis although the choice reads up to two; a limit above what the device
  // has is no error.
  EXPECT_EQ(inputs[2].axes[0], 1234);
  EXPECT_EQ(inputs[1].opened, 1u);
}

// Two of the same model: each choice takes the next one, never one that another has open.
TEST_F(JoystickReaderTest, TwoOfAModelGoToTwoControllers) {
  // The two share a name, so opposite axis ends are what tells them apart. The first choice must
  // get the device plugged in first, and the second the one that remains.
  SDL_JoystickSetVirtualAxis(plug({1, 0, 0, "Twin"}), 0, -32768);
  SDL_JoystickSetVirtualAxis(plug({1, 0, 0, "Twin"}), 0, 32767);
  std::vector<JoystickChoice> choices(2);
  choices[0].device = choices[1].device = "twin";
  choices[0].label = "left";
  choices[1].label = "right";
  choices[0].readAxes = choices[1].readAxes = 1;
  JoystickReader reader;
  CapturedOutput output;
  ASSERT_TRUE(reader.open(choices));
  ChannelFrame frame;
  ASSERT_EQ(readFrame(reader, frame), Take::Frame);
  EXPECT_EQ(reader.inputs()[0].axes[0], -32768);
  EXPECT_EQ(reader.inputs()[1].axes[0], 32767);
}

// One required controller without a device fails the whole open, although the other two are there.
// The message names the choice by its device text and its label.
TEST_F(JoystickReaderTest, SaysWhichControllerNoDeviceMatches) {
  plug({2, 2, 0, "Stick"});
  plug({2, 2, 0, "Throttle"});
  JoystickReader reader;
  CapturedOutput output;
  EXPECT_FALSE(reader.open(hotas(false)));
  EXPECT_EQ(output.err(), "No joystick matches: Pedals (pedals)\n");
}

TEST_F(JoystickReaderTest, GoesOnWithoutAnOptionalController) {
  plug({2, 2, 0, "Stick"});
  plug({2, 2, 0, "Throttle"});
  JoystickReader reader;
  CapturedOutput output;
  ASSERT_TRUE(reader.open(hotas(true)));
  EXPECT_NE(output.out().find("No joystick matches: Pedals (pedals, optional); its channels are "
                              "centred\n"),
            std::string::npos);
  ChannelFrame frame;
  EXPECT_EQ(readFrame(reader, frame), Take::Frame);
  // The entry for the missing controller keeps its place in the inputs, so the positions still
  // follow the choices; a count of 0 shows that it has not been opened.
  EXPECT_EQ(reader.inputs()[2].opened, 0u);
}

// An optional controller that goes leaves the others' frames going, its inputs at rest and
// counted as a new opening; one that the frame needs ends them, as one controller does alone.
TEST_F(JoystickReaderTest, LosesAnOptionalControllerAndGoesOn) {
  plug({2, 2, 0, "Stick"});
  SDL_Joystick* throttle = plug({2, 2, 0, "Throttle"});
  SDL_Joystick* pedals = plug({1, 0, 0, "Pedals"});
  SDL_JoystickSetVirtualAxis(pedals, 0, 20000);
  JoystickReader reader;
  CapturedOutput output;
  ASSERT_TRUE(reader.open(hotas(true)));
  ChannelFrame frame;
  ASSERT_EQ(readFrame(reader, frame), Take::Frame);
  EXPECT_EQ(reader.inputs()[2].axes[0], 20000);

  ASSERT_TRUE(detachVirtualInstance(SDL_JoystickInstanceID(pedals)));
  EXPECT_EQ(readFrame(reader, frame), Take::Frame);
  EXPECT_EQ(reader.inputs()[2].axes[0], 0);
  // The count was 1 after the open, and the loss raises it to 2, so a caller that compares counts
  // sees that these inputs no longer come from the same opening.
  EXPECT_EQ(reader.inputs()[2].opened, 2u);
  EXPECT_NE(output.out().find("Lost joystick: Pedals (pedals, optional); its channels are "
                              "centred\n"),
            std::string::npos);
  // Reads once more after the loss has been handled, to show that frames keep coming and not just
  // for the read that noticed it.
  EXPECT_EQ(readFrame(reader, frame), Take::Frame);

  // The throttle is required, so this time the read reports Unplugged, although the stick that
  // fills the frame is still there.
  ASSERT_TRUE(detachVirtualInstance(SDL_JoystickInstanceID(throttle)));
  EXPECT_EQ(readFrame(reader, frame), Take::Unplugged);
}

// After one controller of several went, only it is closed and looked for: the others stay open,
// and are not opened or said again.
TEST_F(JoystickReaderTest, LooksOnlyForTheControllerThatWent) {
  plug({2, 2, 0, "Stick"});
  SDL_Joystick* throttle = plug({2, 2, 0, "Throttle"});
  plug({1, 0, 0, "Pedals"});
  JoystickReader reader;
  {
    CapturedOutput quiet;
    // Starting with the choices and then looking is the way to wait for controllers. This first
    // look finds the three pads at once, and its lines are dropped with the inner capture.
    ASSERT_TRUE(reader.start(hotas(false)));
    ASSERT_TRUE(reader.look());
  }
  ChannelFrame frame;
  ASSERT_EQ(readFrame(reader, frame), Take::Frame);
  const std::uint32_t stickOpened = reader.inputs()[0].opened;
  ASSERT_TRUE(detachVirtualInstance(SDL_JoystickInstanceID(throttle)));
  EXPECT_EQ(readFrame(reader, frame), Take::Unplugged);
  // Comes after the read that noticed the loss and before the next look: it closes what went, so
  // that the looks below search for the throttle alone.
  reader.closeGone();
  CapturedOutput output;
  // No throttle is plugged in yet, so this look says what is awaited and fails. The later output
  // shows the waiting line once, followed by the opening lines of the new throttle.
  EXPECT_FALSE(reader.look());
  // The returning pad is a new device with its axis at full travel, so the input checked below
  // can't be a leftover from the old one.
  SDL_JoystickSetVirtualAxis(plug({2, 2, 0, "Throttle"}), 0, 32767);
  EXPECT_TRUE(reader.look());
  EXPECT_EQ(output.out(),
            "Waiting for a joystick that matches: Throttle (throttle)\n"
            "Found 3 joystick(s)\n"
            "Opened joystick: Throttle (throttle)\n"
            "Axes: 2, Buttons: 2, Balls: 0, Hats: 0\n");
  ASSERT_EQ(readFrame(reader, frame), Take::Frame);
  EXPECT_EQ(reader.inputs()[1].axes[0], 32767);
  // An unchanged count shows that the stick stayed open through the loss and return of the
  // throttle.
  EXPECT_EQ(reader.inputs()[0].opened, stickOpened);
}

TEST_F(JoystickReaderTest, ListsWhichDeviceEachControllerWouldOpen) {
  plug({2, 2, 0, "Throttle"});
  plug({2, 2, 0, "Stick"});
  JoystickReader reader;
  CapturedOutput output;
  std::vector<int> matched;
  ASSERT_TRUE(reader.list(hotas(true), matched));
  // There is one entry per choice, in the choices' order, holding a device index or -1. The pads
  // were plugged in with the throttle first, so the stick is at 1, the throttle at 0, and the
  // absent optional pedals give -1 without failing the list.
  EXPECT_EQ(matched, (std::vector<int>{1, 0, -1}));
}

// A profile names the gamepad's controls as SDL's mappings do.
TEST(GamepadLayout, NamesItsControlsAsSdlDoes) {
  for (int channel = 0; channel < kFrameChannels; ++channel) {
    const GamepadChannel& control = kGamepadLayout[static_cast<std::size_t>(channel)];
    // Stays null for a channel that is neither stick, trigger nor button. EXPECT_STREQ takes two
    // nulls as equal, so such a channel must have no name in the layout either.
    const char* sdlName = nullptr;
    if (control.control == GamepadControl::Stick || control.control == GamepadControl::Trigger) {
      // The cast holds because the layout's axis channels run in the order of SDL's axis numbers.
      // Buttons start after the axis channels, so channel 8 becomes SDL's button 0, which is A.
      sdlName = SDL_GameControllerGetStringForAxis(static_cast<SDL_GameControllerAxis>(channel));
    } else if (control.control == GamepadControl::Button) {
      sdlName = SDL_GameControllerGetStringForButton(
          static_cast<SDL_GameControllerButton>(channel - kAxisChannels));
    }
    EXPECT_STREQ(control.name, sdlName) << channel;
  }
}
