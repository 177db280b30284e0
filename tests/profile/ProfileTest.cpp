/*
 * Checks the profile reader from both sides: what a good text turns into, and which line and
 * message a bad one gives. The good texts go through the helper read, which fails the test if
 * readProfile refuses them, and the tests then look into the controllers and rules it filled. The
 * bad ones are rows of a table that call readProfile directly and compare the fault. A context
 * goes with the text where the result depends on the gamepad layout or on the number of channels
 * sent.
 */
#include "profile/Profile.h"

#include <gtest/gtest.h>

#include <string>

using namespace joystick_udp;

namespace {

// An empty context means no gamepad names; a test that needs them passes its own.
Profile read(const std::string& text, ProfileContext context = {}) {
  Profile profile;
  ProfileFault fault;
  // A refusal is recorded with its line and reason but does not stop the caller, which goes on
  // with whatever the profile holds by then.
  EXPECT_TRUE(readProfile(text, context, profile, fault)) << fault.line << ": " << fault.why;
  return profile;
}

TEST(Profile, ReadsEachKindOfLine) {
  // The text mixes the forms a user may write: a CRLF among LF ends, no spaces around '=',
  // percentages with and without the sign, and seconds with their unit.
  const Profile profile = read(
      "# a comment, and a blank line\n"
      "\n"
      "controller stick = T.16000M\n"
      "controller throttle optional = 3\r\n"
      "axis0 = stick.axis0 reverse deadband 5% radial stick.axis1 expo 30 weight 90% offset "
      "-20 ends 1100..1900   # trailing comment\n"
      "axis2=throttle.axis2 half\n"
      "axis3 = throttle.axis1 accumulate 2.5s\n"
      "axis4 = select button0 button1 hat0.up values 1165 1425 1815\n"
      "axis5 = step throttle.button12 values 1000 2000\n"
      "axis6 = 1500\n"
      "button0 = toggle hat0.left\n"
      "button1 = hat1.y\n");
  // The sizes are asserted, not just expected, because the indexing below would run past the end
  // of a shorter vector.
  ASSERT_EQ(profile.controllers.size(), 2u);
  EXPECT_TRUE(profile.namesControllers);
  EXPECT_EQ(profile.controllers[0].name, "stick");
  EXPECT_EQ(profile.controllers[0].which, "T.16000M");
  // A controller is required unless its line says optional.
  EXPECT_FALSE(profile.controllers[0].optional);
  EXPECT_TRUE(profile.controllers[1].optional);
  // An index is kept as the text it was written as, just like a part of a name.
  EXPECT_EQ(profile.controllers[1].which, "3");
  // Rules stand in the order of their lines, and a channel without a line gets none: axis1 is
  // missing here, so rules[1] is axis2's.
  ASSERT_EQ(profile.rules.size(), 8u);

  const ChannelRule& axis0 = profile.rules[0];
  EXPECT_EQ(axis0.channel, 0);
  EXPECT_EQ(axis0.line, 5);
  // The rule keeps what stands right of the '=', without the trailing comment and the spaces
  // before it.
  EXPECT_EQ(axis0.text,
            "stick.axis0 reverse deadband 5% radial stick.axis1 expo 30 weight 90% "
            "offset -20 ends 1100..1900");
  EXPECT_TRUE(axis0.curve.reverse);
  // Percentages become fractions, so 5% is 0.05, and expo 30 below is 0.3 though it has no sign.
  EXPECT_DOUBLE_EQ(axis0.curve.deadband, 0.05);
  EXPECT_TRUE(axis0.curve.radial);
  // The partner is the other axis of the stick, the one named after radial, which the radial
  // deadband measures together with this one.
  EXPECT_EQ(axis0.partner.index, 1);
  EXPECT_DOUBLE_EQ(axis0.curve.expo, 0.3);
  EXPECT_DOUBLE_EQ(axis0.curve.weight, 0.9);
  // The offset moves the centre from 1500: 1500 - 20 = 1480, which still lies within the ends
  // 1100..1900.
  EXPECT_EQ(axis0.curve.centre, 1480);
  EXPECT_EQ(axis0.curve.lowest, 1100);
  EXPECT_EQ(axis0.curve.highest, 1900);

  EXPECT_EQ(profile.rules[1].curve.throttle, Curve::Throttle::UpperHalf);
  // The controller is held as its place in the list of controllers, so throttle, named second, is
  // 1.
  EXPECT_EQ(profile.rules[1].input.controller, 1);
  EXPECT_EQ(profile.rules[2].curve.throttle, Curve::Throttle::Accumulator);
  EXPECT_DOUBLE_EQ(profile.rules[2].curve.seconds, 2.5);
  const ChannelRule& select = profile.rules[3];
  EXPECT_EQ(select.kind, ChannelRule::Kind::Select);
  // Buttons and values pair up by position: button0 sends 1165, button1 sends 1425 and hat0.up
  // sends 1815. A hat's direction serves as a button here.
  ASSERT_EQ(select.buttons.size(), 3u);
  EXPECT_EQ(select.buttons[2].kind, ProfileInput::Kind::HatDirection);
  EXPECT_EQ(select.buttons[2].direction, kHatUp);
  EXPECT_EQ(select.values, (std::vector<std::uint16_t>{1165, 1425, 1815}));
  EXPECT_EQ(profile.rules[4].kind, ChannelRule::Kind::Step);
  EXPECT_EQ(profile.rules[4].input.index, 12);
  EXPECT_EQ(profile.rules[5].kind, ChannelRule::Kind::Constant);
  EXPECT_EQ(profile.rules[5].constant, 1500);
  EXPECT_EQ(profile.rules[6].kind, ChannelRule::Kind::Toggle);
  EXPECT_EQ(profile.rules[6].input.direction, kHatLeft);
  EXPECT_EQ(profile.rules[7].input.kind, ProfileInput::Kind::HatY);
  // The line says just hat1.y; an input without a controller's name belongs to the first one, and
  // inputName puts that name in front.
  EXPECT_EQ(inputName(profile, profile.rules[7].input), "stick.hat1.y");
}

// A line may end in a CR alone, as old Mac editors save; a name in quotes may hold a '#', as
// Windows names pads ("XInput Controller #1").
TEST(Profile, ReadsOtherLineEndsAndQuotedNames) {
  // Three kinds of line end in one text: a lone CR, a CRLF and an LF. The '#' inside the quotes
  // belongs to the name, while the one after the closing quote starts a comment.
  const Profile profile = read(
      "controller pad = \"XInput Controller #1\"  # the first\r"
      "controller two optional = \"Pad # 2\"\r\naxis0 = pad.axis1\raxis1 = two.axis0\n");
  ASSERT_EQ(profile.controllers.size(), 2u);
  EXPECT_EQ(profile.controllers[0].which, "XInput Controller #1");
  EXPECT_EQ(profile.controllers[1].which, "Pad # 2");
  ASSERT_EQ(profile.rules.size(), 2u);
  EXPECT_EQ(profile.rules[0].line, 3);
  EXPECT_EQ(profile.rules[1].line, 4);
  ProfileFault fault;
  Profile bad;
  // The length is given because a string made from the bare literal would stop at the zero byte.
  // Here 14 characters make the first line, 8 more lead up to the zero byte, and that byte is the
  // 23rd and last.
  EXPECT_FALSE(readProfile(std::string("axis0 = axis0\raxis1 = \0\r", 23), {}, bad, fault));
  EXPECT_EQ(fault.line, 2);
}

TEST(Profile, WithoutControllerLinesFeedsFromTheChosenOne) {
  const Profile profile = read("axis1 = axis1 reverse\n");
  // One unnamed controller stands in for the chosen one, so a rule's controller index has an entry
  // to point at even when the text names none.
  ASSERT_EQ(profile.controllers.size(), 1u);
  EXPECT_FALSE(profile.namesControllers);
  // With no controller lines there is no name to put in front, unlike stick.hat1.y above.
  EXPECT_EQ(inputName(profile, profile.rules[0].input), "axis1");
  // An empty text is a valid profile that feeds nothing, not a fault.
  EXPECT_TRUE(read("").rules.empty());
}

TEST(Profile, ReadsTheGamepadLayoutsNames) {
  const Profile profile = read(
      "axis2 = lefty reverse half\naxis4 = righttrigger\nbutton0 = toggle a\n"
      "button1 = dpup\n",
      {true, 24});
  // A gamepad's names end up as numbers, the ones SDL gives its gamepad axes and buttons: lefty is
  // axis 1, a is button 0 and dpup is button 11.
  EXPECT_EQ(profile.rules[0].input.kind, ProfileInput::Kind::Axis);
  EXPECT_EQ(profile.rules[0].input.index, 1);
  // A trigger has a kind of its own because it rests at 0, the low end of its travel, where a
  // stick's axis rests in the middle.
  EXPECT_EQ(profile.rules[1].input.kind, ProfileInput::Kind::Trigger);
  EXPECT_EQ(profile.rules[1].input.index, 5);
  EXPECT_EQ(profile.rules[2].input.index, 0);
  EXPECT_EQ(profile.rules[3].input.index, 11);
  // The way back gives the gamepad's word, not button11, since the controller is read by that
  // layout.
  EXPECT_EQ(inputName(profile, profile.rules[3].input), "dpup");
  // One controller of several may be a gamepad.
  const Profile mixed = read(
      "controller pad gamepad = Xbox\ncontroller stick = 1\n"
      "axis0 = pad.leftx\naxis1 = stick.axis3\n");
  // The word gamepad on a controller's line turns the names on for that controller alone, with no
  // help from the context; stick still goes by plain axis numbers.
  EXPECT_TRUE(mixed.controllers[0].gamepad);
  EXPECT_FALSE(mixed.controllers[1].gamepad);
}

struct BadLine {
  // A std::string, so that a row can hold zero bytes.
  std::string text;
  int line;
  std::string why;
  // Rows leave this out unless the fault depends on it, as with a hat on a gamepad or button12
  // when 16 channels are sent.
  ProfileContext context = {};
};

class BadProfile : public ::testing::TestWithParam<BadLine> {};

TEST_P(BadProfile, SaysTheLineAndWhatIsWrong) {
  const BadLine& c = GetParam();
  Profile profile;
  ProfileFault fault;
  EXPECT_FALSE(readProfile(c.text, c.context, profile, fault));
  EXPECT_EQ(fault.line, c.line);
  // The message is compared whole, so a change to the reader's wording has to be made in the table
  // too.
  EXPECT_EQ(fault.why, c.why);
}

// Shared by the rows whose left side is no channel. Eight axes and sixteen buttons make 24
// channels, and axis8 is the first name past the axes.
const std::string kChannels = "they are axis0..axis7, button0..button15";

// A row also fixes which fault is told when a line could have several. The select with values 1 2
// 3 is refused for naming hat0.up twice, not for values below 1000, and the one with a single
// button for that, not for its two values. A repeated channel is reported on the later line, 3,
// and the message names the earlier one, 1. Ends 1600..2000 fail on an offset nobody wrote, since
// it defaults to 0 and leaves the centre at 1500. A no-break space does not separate words, so it
// stays in the name and is spelt out.
INSTANTIATE_TEST_SUITE_P(
    Lines, BadProfile,
    ::testing::Values(
        BadLine{"axis8 = axis0\n", 1, "'axis8' is no channel: " + kChannels},
        BadLine{"# x\nthrottle = axis0\n", 2, "'throttle' is no channel: " + kChannels},
        BadLine{"axis0 = axis0\naxis1 = axis1\naxis0 = axis2\n", 3,
                "axis0 is given twice (first on line 1)"},
        BadLine{"axis0 = joystick0\n", 1,
                "'joystick0' is no input: an axis (axis0), a button (button0), a hat's direction "
                "(hat0.up), a hat as an axis (hat0.x), or a value 1000..2000"},
        BadLine{"axis0 = axis16\n", 1, "'axis16' is no axis a profile reads: axis0..axis15"},
        BadLine{"axis0 = button128\n", 1,
                "'button128' is no button a profile reads: button0..button127"},
        BadLine{"axis0 = hat0.middle\n", 1,
                "'hat0.middle' is no hat's input: after the hat, .up, .down, .left, .right, .x "
                "or .y"},
        BadLine{"axis0 = leftx\n", 1,
                "'leftx' is a gamepad's name: it goes with --gamepad, or with gamepad on its "
                "controller's line"},
        BadLine{"axis0 = hat0.up\n",
                1,
                "'hat0.up': a gamepad has no hat; its D-pad is dpup, dpdown, dpleft and dpright",
                {true, 24}},
        BadLine{"axis0 = pedals.axis0\n", 1,
                "'pedals' names no controller: the profile has no controller lines"},
        BadLine{"controller stick = 0\naxis0 = pedal.axis0\n", 2,
                "'pedal' names no controller: the profile names stick"},
        BadLine{"axis0 = axis0\ncontroller stick = 0\n", 2,
                "the controller lines come before the channels' lines"},
        BadLine{"controller stick = 0\ncontroller stick = 1\n", 2,
                "controller stick is named twice"},
        BadLine{"controller axis3 = 0\n", 1,
                "'axis3' is no name for a controller: a letter, then letters, digits, '_' or "
                "'-', and no input's name"},
        BadLine{"controller stick =\n", 1,
                "controller stick names no device: an index, a GUID, a path or a part of its "
                "name"},
        BadLine{"controller stick spare = 0\n", 1,
                "'spare' is not optional or gamepad, or is "
                "given twice"},
        BadLine{"axis0 axis1\n", 1,
                "'axis0 axis1' is not CHANNEL = INPUT or controller NAME = "
                "WHICH"},
        BadLine{"axis0 =\n", 1, "axis0 is given no input"},
        BadLine{"axis0 = axis0 expo 120%\n", 1, "expo 120% is outside 0..100%"},
        BadLine{"axis0 = axis0 weight 101\n", 1, "weight 101 is outside 0..100%"},
        BadLine{"axis0 = axis0 expo -5\n", 1, "expo takes a percentage: expo 10%"},
        BadLine{"axis0 = axis0 expo 5,5%\n", 1, "expo takes a percentage: expo 10%"},
        BadLine{"axis0 = axis0 deadband 100%\n", 1,
                "deadband 100% leaves no travel: it is below 100%"},
        BadLine{"axis0 = axis0 ends 1900..1100\n", 1,
                "ends 1900..1100 are reversed: the lowest comes first"},
        BadLine{"axis0 = axis0 ends 1500..1500\n", 1, "ends 1500..1500 leave no travel"},
        BadLine{"axis0 = axis0 ends 900..2000\n", 1,
                "axis0's lowest end 900 is outside 1000..2000"},
        BadLine{"axis0 = axis0 ends 1000..2100\n", 1,
                "axis0's highest end 2100 is outside 1000..2000"},
        BadLine{"axis0 = axis0 ends 1100-1900\n", 1,
                "ends takes the lowest and highest values sent: ends 1100..1900"},
        BadLine{"axis0 = axis0 offset 600\n", 1, "offset 600 is outside -500..500"},
        BadLine{"axis0 = axis0 ends 1600..2000\n", 1,
                "offset 0 puts the centre at 1500, outside the ends 1600..2000"},
        BadLine{"axis0 = axis0 reverse reverse\n", 1, "reverse is given twice"},
        BadLine{"axis0 = axis0 revers\n", 1,
                "'revers' is no curve's word: they are reverse, deadband, expo, weight, offset, "
                "ends, half, accumulate"},
        BadLine{"axis0 = axis0 half accumulate 2\n", 1, "half and accumulate do not go together"},
        BadLine{"axis0 = button0 half\n", 1, "half goes with an axis"},
        BadLine{"axis0 = axis0 accumulate\n", 1,
                "accumulate takes the seconds from the lowest value to the highest: accumulate 2"},
        BadLine{"axis0 = axis0 accumulate 0\n", 1, "accumulate 0 is outside 0.1..600 seconds"},
        BadLine{"axis0 = axis0 deadband 5% radial button1\n", 1,
                "radial goes with an axis, and takes the other axis of its stick, on the same "
                "controller"},
        BadLine{"axis0 = axis0 radial axis1\n", 1,
                "radial follows deadband P%: deadband 5% radial axis1"},
        BadLine{"axis0 = 2500\n", 1, "axis0's value 2500 is outside 1000..2000"},
        BadLine{"axis0 = 1500 reverse\n", 1, "a constant takes nothing after it: 'reverse'"},
        BadLine{"axis4 = select button0 button1\n", 1,
                "select has no values: VALUE VALUE... after the word values"},
        BadLine{"axis4 = select button0 button1 values\n", 1,
                "select has 0 value(s): a switch has two positions at least"},
        BadLine{"axis4 = select button0 values 1000 2000\n", 1,
                "select has 1 button(s): a switch of buttons has two at least (step steps with "
                "one)"},
        BadLine{"axis4 = select button0 button1 button2 values 1000 2000\n", 1,
                "select has 3 buttons and 2 values: one value for each button"},
        BadLine{"axis4 = select axis0 button1 values 1000 2000\n", 1,
                "select takes a button or a hat's direction, not 'axis0'"},
        BadLine{"controller a1 = 0\ncontroller b1 = 1\naxis4 = select a1.button0 b1.button1 "
                "values 1000 2000\n",
                3, "select's buttons are all on one controller"},
        BadLine{"axis4 = select button0 button0 values 1100 1900\n", 1,
                "select names button0 twice: each of its buttons chooses one value"},
        BadLine{"axis4 = select hat0.up button1 hat0.up values 1 2 3\n", 1,
                "select names hat0.up twice: each of its buttons chooses one value"},
        // Characters that look like a space, or like nothing, are said.
        BadLine{"axis0\xC2\xA0= axis1\n", 1,
                "'axis0\xC2\xA0' (U+00A0, a no-break space, is in it) is no channel: " + kChannels},
        BadLine{"axis0 = axis1 expo\xE2\x80\x8B 5%\n", 1,
                "'expo\xE2\x80\x8B' (U+200B, a zero-width space, is in it) is no curve's word: "
                "they are reverse, deadband, expo, weight, offset, ends, half, accumulate"},
        BadLine{"controller pad = \"Pad #2\n", 1,
                "the name in quotes has no closing quote: \"Pad #2"},
        BadLine{"axis5 = step button6 values 1500\n", 1,
                "step has 1 value(s): a switch has two positions at least"},
        BadLine{"axis5 = step values 1000 2000\n", 1, "step is given no button"},
        BadLine{"button0 = toggle\n", 1, "toggle is given no button"},
        BadLine{"button0 = toggle button1 accumulate 2\n", 1, "accumulate goes with an axis"},
        BadLine{"button12 = button0\n", 1, "button12 is not sent with --channels 16", {false, 16}},
        BadLine{std::string("axis0 = axis0\nPK\x03\x04\0\0", 20), 2,
                "this is no text: it holds a zero byte"}));

}  // namespace
