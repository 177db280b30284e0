// --profile through the built program, with the project's virtual controllers: without a line
// the datagrams are what they always were, byte for byte; a stick, a throttle and pedals make one
// frame, each opened, lost and found again on its own; the safe start reads the shaped frame, the
// recording and MAVLink carry it; a profile at fault, or a controller absent, ends the run before
// anything goes out.

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "e2e/MavlinkPeer.h"
#include "e2e/ProgramRunner.h"
#include "e2e/RecordingLines.h"
#include "e2e/SenderLines.h"
#include "support/Lines.h"
#include "support/TemporaryFile.h"
#include "support/TestPad.h"
#include "support/Utf16.h"

using namespace joystick_udp;

namespace {

using Bytes = std::vector<unsigned char>;
using Frame = std::vector<std::uint16_t>;

struct PlainCase {
  const char* what;
  std::string profile;  // empty: no --profile
  std::vector<std::string> options;
};

class WithoutALine : public ::testing::TestWithParam<PlainCase> {};

// The test pad, unplugged during the 20th pass: 19 frames of it, then SDL's frame of the lost pad.
TEST_P(WithoutALine, SendsTheDatagramsOfARunWithoutAProfile) {
  const PlainCase& c = GetParam();
  const TemporaryFile profile(c.profile);
  RunOptions options;
  options.arguments = c.options;
  if (!c.profile.empty()) {
    options.arguments.insert(options.arguments.end(), {"--profile", profile.path()});
  }
  options.arguments.insert(options.arguments.end(), {"127.20.41.1", "1000"});
  options.environment = testPad(20);
  options.receiveOn = "127.20.41.1";
  const RunResult run = runProgram(options);
  EXPECT_EQ(run.status, 0) << run.err;
  Frame frame = kTestPadFrame;
  Frame unplugged = kUnpluggedFrame;
  if (!c.options.empty()) {  // --hats: the hat, centred, after the three axes
    frame[3] = frame[4] = unplugged[3] = unplugged[4] = kChannelNeutral;
  }
  std::vector<Bytes> wanted(19, wireBytes(frame));
  wanted.push_back(wireBytes(unplugged));
  EXPECT_EQ(bytesOf(run.datagrams), wanted);
}

INSTANTIATE_TEST_SUITE_P(
    Profiles, WithoutALine,
    ::testing::Values(PlainCase{"NoProfile", "", {}},
                      PlainCase{"OnlyComments", "# nothing shaped yet\n\n   # indented\n", {}},
                      PlainCase{"ItsControllerNamed", "controller pad = Pad\n", {}},
                      PlainCase{"WithHats", "# nothing\n", {"--hats"}}),
    [](const auto& test) { return std::string(test.param.what); });

// A stick, a throttle and pedals, their controls set as each is plugged in, and moved between
// passes; "during refresh N" shows in the datagram of pass N + 1.
const std::string kThreeControllers = "VJOY_DEVICES=" + pad(2, 4, 1, "Stick") + ";" +
                                      pad(2, 2, 0, "Throttle") + ";" + pad(3, 0, 0, "Pedals");
const std::string kControls = "0:0:axis0=-16384,0:0:axis1=32767,0:1:axis0=-32768,0:2:axis2=16384";

std::string profileOf(bool pedalsOptional) {
  return std::string("controller stick = Stick\ncontroller throttle = Throttle\n") +
         (pedalsOptional ? "controller pedals optional = Pedals\n"
                         : "controller pedals = Pedals\n") +
         "axis0 = stick.axis0\n"
         "axis1 = stick.axis1 reverse\n"
         "axis2 = throttle.axis0 reverse half\n"
         "axis3 = pedals.axis2 weight 50%\n"
         "axis4 = select stick.button0 stick.button1 values 1100 1900\n"
         "button0 = toggle throttle.button1\n"
         "button1 = stick.hat0.up\n";
}

// The frame at rest as the controls are set: the stick's other buttons are its own, as without
// a profile, and a channel nothing feeds is centred.
Frame restingFrame() {
  Frame frame(kFrameChannels, kChannelNeutral);
  frame[0] = 1250;
  frame[1] = 1000;
  frame[2] = 2000;
  frame[3] = 1625;
  frame[4] = 1100;
  frame[8] = frame[9] = frame[10] = frame[11] = 1000;
  return frame;
}

TEST(Profile, MakesOneFrameOfThreeControllers) {
  const TemporaryFile profile(profileOf(false));
  const TemporaryFile recording;
  RunOptions options;
  options.arguments = {"--profile",      profile.path(), "--record",
                       recording.path(), "127.20.41.2",  "50"};
  // The pedals go during the 8th pass, and with them the run.
  options.environment = {kThreeControllers,
                         "VJOY_SET=" + kControls +
                             ",2:0:button1=1,3:0:button1=0,4:1:button1=1,5:1:button1=0,6:0:hat0=1",
                         "VJOY_EVENTS=8:unplug:2"};
  options.receiveOn = "127.20.41.2";
  const RunResult run = runProgram(options);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(withoutProgress(run.out),
            startLine("50") + "Shaping axis0, axis1, axis2, axis3, axis4, button0, button1 by " +
                profile.path() + "\nRecording to " + recording.path() +
                "\nFound 3 joystick(s)\n"
                "Opened joystick: Stick (stick)\nAxes: 2, Buttons: 4, Balls: 0, Hats: 1\n"
                "Opened joystick: Throttle (throttle)\nAxes: 2, Buttons: 2, Balls: 0, Hats: 0\n"
                "Opened joystick: Pedals (pedals)\nAxes: 3, Buttons: 0, Balls: 0, Hats: 0\n"
                "Sending data to 127.20.41.2:1066\nExiting...\n");
  std::vector<Frame> frames(8, restingFrame());
  for (std::size_t pass = 2; pass < 8; ++pass) {
    frames[pass][4] = 1900;  // the select's second button, pressed once, stays chosen
  }
  for (std::size_t pass = 4; pass < 8; ++pass) {
    frames[pass][8] = 2000;  // the toggle, latched by one press
  }
  frames[6][9] = frames[7][9] = 2000;  // the stick's hat up
  frames[7][3] = kChannelNeutral;      // what SDL shows of the lost pedals
  std::vector<Bytes> wanted;
  for (const Frame& frame : frames) {
    wanted.push_back(wireBytes(frame));
  }
  EXPECT_EQ(bytesOf(run.datagrams), wanted);
  EXPECT_EQ(datagramsOf(recording.contents()), wanted);  // the shaped frames, as sent
}

// The frames a receiver got, each run of equal ones as one.
std::vector<Bytes> runsOf(const std::vector<Datagram>& datagrams) {
  std::vector<Bytes> runs;
  for (const Datagram& datagram : datagrams) {
    if (runs.empty() || runs.back() != datagram.bytes) {
      runs.push_back(datagram.bytes);
    }
  }
  return runs;
}

std::size_t count(const std::string& text, const std::string& part) {
  std::size_t found = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++found;
  }
  return found;
}

// Optional pedals unplugged during the 4th refresh (the first was the look that found them all,
// so the third pass) and plugged in again during the 8th: meanwhile only their channel is
// centred, and the frames go on; once found again, it is theirs again.
TEST(Profile, CentresOnlyTheChannelsOfAnOptionalControllerThatWent) {
  const TemporaryFile profile(profileOf(true));
  RunOptions options;
  options.arguments = {"--reconnect", "--profile", profile.path(), "127.20.41.3", "50"};
  options.environment = {kThreeControllers, "VJOY_SET=" + kControls,
                         "VJOY_EVENTS=4:unplug:2,8:plug:2"};
  options.receiveOn = "127.20.41.3";
  options.signal = SIGTERM;
  options.signalWhen = [](const std::string& out, const std::vector<Datagram>& got) {
    return count(out, "Opened joystick: Pedals") == 2 && got.size() >= 20;
  };
  const RunResult run = runProgram(options);
  EXPECT_EQ(run.terminatedBy, SIGTERM) << run.err;
  const std::string lost =
      "Lost joystick: Pedals (pedals, optional); its channels are centred\n"
      "Waiting for a joystick that matches: Pedals (pedals, optional)\n"
      "Found 3 joystick(s)\n"
      "Opened joystick: Pedals (pedals, optional)\n";
  EXPECT_NE(run.out.find(lost), std::string::npos) << run.out;
  EXPECT_EQ(count(run.out, "Opened joystick: Stick"), 1u);
  Frame centred = restingFrame();
  centred[3] = kChannelNeutral;
  EXPECT_EQ(runsOf(run.datagrams),
            (std::vector<Bytes>{wireBytes(restingFrame()), wireBytes(centred),
                                wireBytes(restingFrame())}));
  ASSERT_GE(run.datagrams.size(), 3u);
  EXPECT_EQ(run.datagrams[1].bytes, wireBytes(restingFrame()));
  EXPECT_EQ(run.datagrams[2].bytes, wireBytes(centred));
}

// The throttle, which the frame needs, unplugged during the 5th refresh (the 4th pass, after the
// look that found them all): the failsafe frame at once and while the run waits for it alone (the
// stick and the pedals stay open), then the frames again, its toggle still latched, as the same
// throttle came back; the failsafe frame last, at the stop.
TEST(Profile, WaitsForANeededControllerWithTheFailsafe) {
  const TemporaryFile profile(profileOf(false));
  RunOptions options;
  options.arguments = {"--reconnect",  "--failsafe",  "axis2=1000", "--profile",
                       profile.path(), "127.20.41.4", "50"};
  // Refreshes go on while it waits, one a look: the throttle is back at the second look.
  options.environment = {kThreeControllers,
                         "VJOY_SET=" + kControls + ",2:1:button1=1,3:1:button1=0",
                         "VJOY_EVENTS=5:unplug:1,7:plug:1"};
  options.receiveOn = "127.20.41.4";
  options.signal = SIGTERM;
  options.signalWhen = [](const std::string& out, const std::vector<Datagram>& got) {
    return count(out, "Opened joystick: Throttle") == 2 && got.size() >= 20;
  };
  const RunResult run = runProgram(options);
  EXPECT_EQ(run.terminatedBy, SIGTERM) << run.err;
  EXPECT_NE(run.out.find("Sending the failsafe frame: axis2=1000, the other channels as last sent\n"
                         "Waiting for a joystick that matches: Throttle (throttle)\n"
                         "Found 3 joystick(s)\n"
                         "Opened joystick: Throttle (throttle)\n"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(count(run.out, "Opened joystick: Stick"), 1u);
  EXPECT_EQ(count(run.out, "Opened joystick: Pedals"), 1u);
  const Frame released = restingFrame();
  Frame latched = released;
  latched[8] = 2000;
  Frame failsafeLatched = latched;
  failsafeLatched[2] = 1000;
  EXPECT_EQ(runsOf(run.datagrams),
            (std::vector<Bytes>{wireBytes(released), wireBytes(latched), wireBytes(failsafeLatched),
                                wireBytes(latched), wireBytes(failsafeLatched)}));
  ASSERT_GE(run.datagrams.size(), 4u);
  EXPECT_EQ(run.datagrams[3].bytes, wireBytes(failsafeLatched));  // in the pass that saw it go
}

struct SafeCase {
  const char* what;
  std::string profile;
  bool live;  // the test pad's frame goes out, shaped; else nothing does
};

class SafeStartOfTheShapedFrame : public ::testing::TestWithParam<SafeCase> {};

// The test pad's third axis is pushed: without a profile the safe start would hold. Shaped, the
// throttle is what the profile makes of another axis: at rest (live), or pushed (held).
TEST_P(SafeStartOfTheShapedFrame, ReadsTheShapedThrottle) {
  const SafeCase& c = GetParam();
  const TemporaryFile profile(c.profile);
  RunOptions options;
  options.arguments = {"--safe-start", "axis2=1000..1100", "--profile",
                       profile.path(), "127.20.41.5",      "1000"};
  options.environment = testPad(10);
  options.receiveOn = "127.20.41.5";
  const RunResult run = runProgram(options);
  EXPECT_EQ(run.status, 0) << run.err;
  if (!c.live) {
    EXPECT_TRUE(run.datagrams.empty());
    EXPECT_NE(run.out.find("Waiting for axis2 to come to 1000..1100 (now 2000)\n"),
              std::string::npos)
        << run.out;
    return;
  }
  Frame frame = kTestPadFrame;
  frame[2] = 1000;
  ASSERT_EQ(run.datagrams.size(), 10u);
  EXPECT_EQ(run.datagrams.front().bytes, wireBytes(frame));
}

INSTANTIATE_TEST_SUITE_P(Throttles, SafeStartOfTheShapedFrame,
                         ::testing::Values(SafeCase{"AtRest", "axis2 = axis1 reverse half\n", true},
                                           SafeCase{"Pushed", "axis2 = axis0 reverse half\n",
                                                    false}),
                         [](const auto& test) { return std::string(test.param.what); });

TEST(Profile, GoesOutAsMavlinkShaped) {
  const TemporaryFile profile("axis0 = 1234\naxis2 = axis2 reverse\n");
  RunOptions options;
  options.arguments = {"--mavlink", "--profile", profile.path(), "127.20.41.6", "50"};
  options.environment = testPad(6);
  options.receiveOn = "127.20.41.6";
  options.receivePort = 14550;
  const RunResult run = runProgram(options);
  EXPECT_EQ(run.status, 0) << run.err;
  const std::vector<Words> overrides =
      named(readAndMadeAgain(run.datagrams), "RC_CHANNELS_OVERRIDE");
  ASSERT_GE(overrides.size(), 2u);
  EXPECT_EQ(overrides.front().at(chan(1)), "1234");
  EXPECT_EQ(overrides.front().at(chan(2)), "1500");
  EXPECT_EQ(overrides.front().at(chan(3)), "1000");  // the pad's third axis, full up, reversed
}

struct FaultCase {
  const char* what;
  std::string contents;  // of the profile
  std::vector<std::string> options;
  std::string err;  // FILE stands for the profile's path
  std::string devices = "VJOY_DEVICES=" + pad(2, 2, 0, "Stick");
};

class ProfileFault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(ProfileFault, EndsTheRunBeforeAnythingGoesOut) {
  const FaultCase& c = GetParam();
  const TemporaryFile profile(c.contents);
  RunOptions options;
  options.arguments = c.options;
  options.arguments.insert(options.arguments.end(), {"--profile", profile.path(), "127.20.41.7"});
  options.environment = {c.devices};
  options.receiveOn = "127.20.41.7";
  const RunResult run = runProgram(options);
  EXPECT_EQ(run.status, 1);
  std::string err = c.err;
  for (std::size_t at = err.find("FILE"); at != std::string::npos; at = err.find("FILE")) {
    err.replace(at, 4, profile.path());
  }
  EXPECT_EQ(run.err, err);
  EXPECT_TRUE(run.datagrams.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ProfileFault,
    ::testing::Values(
        FaultCase{"BadLine",
                  "# roll\naxis0 = axis0 expo 120%\n",
                  {},
                  "FILE line 2: expo 120% is outside 0..100%\n"},
        FaultCase{"NoText",
                  std::string("PK\x03\x04\0\0", 6),
                  {},
                  "FILE line 1: this is no text: it holds a zero byte\n"},
        // Saved as Windows' "Unicode", it reads as UTF-8 does, to its line at fault.
        FaultCase{"Utf16",
                  utf16Of("# \xC3\xA9\r\naxis0 = axis0 expo 120%\r\n", true),
                  {},
                  "FILE line 2: expo 120% is outside 0..100%\n"},
        FaultCase{"DeviceBesideControllerLines",
                  "controller stick = Stick\n",
                  {"--device", "0"},
                  "Option --device does not go with a profile that names its controllers, as FILE "
                  "does\n"},
        FaultCase{
            "WithAReplay", "", {"--replay", "-"}, "Option --profile does not go with --replay\n"},
        FaultCase{"AControllerAbsent",
                  "controller stick = Stick\ncontroller pedals = Pedals\n",
                  {},
                  "No joystick matches: Pedals (pedals)\n"}),
    [](const auto& test) { return std::string(test.param.what); });

TEST(Profile, SaysAProfileThatCannotBeRead) {
  RunOptions options;
  options.arguments = {"--profile", "/nonexistent/profile.txt", "127.20.41.7"};
  options.environment = testPad(-1);
  const RunResult run = runProgram(options);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err.rfind("Cannot read profile /nonexistent/profile.txt: ", 0), 0u) << run.err;
}

// What --list draws of a spring stick's throttle, and which device each controller would open.
TEST(Profile, ListShowsTheMatchesAndDrawsTheCurves) {
  const TemporaryFile profile(
      "controller stick = Stick\ncontroller pedals optional = Pedals\n"
      "axis2 = stick.axis1 reverse deadband 10% half\n");
  RunOptions options;
  options.arguments = {"--list", "--profile", profile.path()};
  options.environment = {"VJOY_DEVICES=" + pad(2, 2, 0, "Gamepad") + ";" + pad(2, 2, 0, "Stick")};
  const RunResult run = runProgram(options);
  EXPECT_EQ(run.status, 0) << run.err;
  const std::string out = run.out.substr(run.out.find("Profile "));
  EXPECT_EQ(out, "Profile " + profile.path() +
                     ":\n"
                     "  stick (Stick): joystick 1\n"
                     "  pedals (Pedals, optional): no joystick present matches\n"
                     "The channels no line gives: stick's axes and buttons, as always\n"
                     "axis2 = stick.axis1 reverse deadband 10% half\n"
                     "  sends 2000 at -100%, 1000 at rest, 1000 at +100%; the deadband: from -10% "
                     "to +10%\n"
                     "    2000 |*\n"
                     "    1900 | **\n"
                     "    1800 |   **\n"
                     "    1700 |     **\n"
                     "    1600 |       **\n"
                     "    1500 |         *\n"
                     "    1400 |          **\n"
                     "    1300 |            **\n"
                     "    1200 |              **\n"
                     "    1100 |                **\n"
                     "    1000 |                  ***********************\n"
                     "         +-----------------------------------------\n"
                     "         -100%               0               +100%\n");
}

// The shipped profiles read, and find their controllers: a HOTAS set, and a gamepad.
TEST(Profile, ShippedProfilesFindTheirControllers) {
  RunOptions hotas;
  hotas.arguments = {"--list", "--profile", EXAMPLES "/profile-hotas.txt"};
  hotas.environment = {"VJOY_DEVICES=" + pad(3, 8, 1, "Saitek Pro Flight Rudder Pedals") + ";" +
                       pad(4, 12, 1, "Thrustmaster T.16000M Stick") + ";" +
                       pad(5, 14, 0, "TWCS Throttle")};
  const RunResult listed = runProgram(hotas);
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_NE(listed.out.find("  stick (Stick): joystick 1\n  throttle (Throttle): joystick 2\n"
                            "  pedals (Rudder, optional): joystick 0\n"),
            std::string::npos)
      << listed.out;
  RunOptions gamepad;
  gamepad.arguments = {"--gamepad", "--profile", EXAMPLES "/profile-gamepad-ardupilot.txt",
                       "127.20.41.8", "50"};
  gamepad.environment = {"VJOY_DEVICES=" + pad(6, 15, 0, "Pad"), "VJOY_GAMEPAD=1", "VJOY_PASSES=5"};
  gamepad.receiveOn = "127.20.41.8";
  const RunResult run = runProgram(gamepad);
  EXPECT_EQ(run.status, 0) << run.err;
  ASSERT_EQ(run.datagrams.size(), 5u);
  // At rest: sticks centred, the held throttle at its lowest, the first flight mode.
  const Frame first = [&run] {
    Frame values;
    for (std::size_t at = 0; at < 16; at += 2) {
      values.push_back(static_cast<std::uint16_t>(run.datagrams.front().bytes[at] |
                                                  run.datagrams.front().bytes[at + 1] << 8));
    }
    return values;
  }();
  EXPECT_EQ(first, (Frame{1500, 1500, 1000, 1500, 1165, 1000, 1000, 1500}));
}

}  // namespace

namespace {

struct AnswerCase {
  const char* what;
  std::vector<std::string> arguments;
};

class WholeAnswers : public ::testing::TestWithParam<AnswerCase> {};

// An answer far longer than a console's queue of lines (the help, a profile's curves) reaches a
// terminal whole, as it reaches a pipe: no line of it is dropped.
TEST_P(WholeAnswers, ReachATerminalWhole) {
  const AnswerCase& c = GetParam();
  const std::vector<std::string> devices = {"VJOY_DEVICES=" + pad(4, 12, 1, "Stick") + ";" +
                                            pad(5, 14, 0, "Throttle") + ";" +
                                            pad(3, 8, 1, "Rudder Pedals")};
  RunOptions piped;
  piped.arguments = c.arguments;
  piped.environment = devices;
  const RunResult run = runProgram(piped);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<std::string> lines = linesOf(run.out);
  ASSERT_GT(lines.size(), 80u);
  std::vector<std::string> command{JOYSTICK_UDP};
  command.insert(command.end(), c.arguments.begin(), c.arguments.end());
  BackgroundProcess shown(command, BackgroundProcess::Output::Terminal,
                          withVirtualJoysticks(devices));
  EXPECT_TRUE(shown.waitForLines(lines.size()));  // the last line may stand earlier too
  std::vector<std::string> onTerminal = linesOf(shown.stop(SIGTERM).out);
  for (std::string& line : onTerminal) {
    line.erase(line.find_last_not_of('\r') + 1);  // the terminal ends lines with CR LF
  }
  EXPECT_EQ(onTerminal.size(), lines.size());
  for (std::size_t i = 0; i < std::min(onTerminal.size(), lines.size()); ++i) {
    ASSERT_EQ(onTerminal[i], lines[i]) << "line " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Answers, WholeAnswers,
                         ::testing::Values(AnswerCase{"Help", {"--help"}},
                                           AnswerCase{"ProfileCurves",
                                                      {"--list", "--profile",
                                                       EXAMPLES "/profile-hotas.txt"}}),
                         [](const auto& test) { return std::string(test.param.what); });

}  // namespace
