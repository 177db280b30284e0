// --safe-start through the built program: no live frame goes out until the named channels read
// inside their ranges, at the start of a replay, of a controller, and after a replug; meanwhile
// the failsafe frame, or nothing. Every run records, and the recording holds what was sent.

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "e2e/ProgramRunner.h"
#include "e2e/RecordingLines.h"
#include "e2e/SenderLines.h"
#include "frame/ChannelNames.h"
#include "support/TemporaryFile.h"
#include "support/TestPad.h"

using namespace joystick_udp;

namespace {

using Bytes = std::vector<unsigned char>;

// A line of a recording of 8 channels: its time and its first two axes, the rest centred.
struct Line {
  int ms;
  std::uint16_t axis0;
  std::uint16_t axis1 = kChannelNeutral;
};

std::string fileOf(const std::vector<Line>& lines) {
  std::string contents = "time_ms";
  for (int channel = 0; channel < 8; ++channel) {
    contents += "," + channelName(channel);
  }
  contents += "\n";
  for (const Line& line : lines) {
    contents += std::to_string(line.ms) + "," + std::to_string(line.axis0) + "," +
                std::to_string(line.axis1) + ",1500,1500,1500,1500,1500,1500\n";
  }
  return contents;
}

// What goes out: a line's frame, or the failsafe frame (axis1=1000) over a centred one (before
// anything was sent) or over a line's frame (at the end).
struct Out {
  int line;  // -1: centred
  bool failsafe;
};
constexpr Out kHeldFailsafe{-1, true};
Out live(int line) { return {line, false}; }
Out failsafeOver(int line) { return {line, true}; }

Bytes datagramOf(const std::vector<Line>& lines, Out out, std::size_t channels) {
  std::vector<std::uint16_t> values(kFrameChannels, kChannelNeutral);
  if (out.line >= 0) {
    values[0] = lines[static_cast<std::size_t>(out.line)].axis0;
    values[1] = lines[static_cast<std::size_t>(out.line)].axis1;
  }
  if (out.failsafe) {
    values[1] = 1000;
  }
  values.resize(channels);
  return wireBytes(values);
}

const std::string kAddress = "127.20.12.1";
const std::string kFailsafeLine =
    "Sending the failsafe frame: axis1=1000, the other channels as last sent\n";
const std::string kLive = "Sending live frames\n";

// A stick pushed at the start, low in the third frame, pushed again in the fourth: once live, the
// frames stay live.
const std::vector<Line> kPushedThenLow{{0, 1900}, {20, 1800}, {40, 1050}, {60, 1900}};

struct ReplayCase {
  const char* what;
  std::vector<Line> lines;  // 20 ms apart: what a sender at 50 Hz records, so nothing repeats
  std::vector<std::string> options;
  std::string frequency;
  std::vector<Out> sent;
  std::string said;  // between "Sending data to" and "Exiting..."
  std::size_t channels = kFrameChannels;
};

class SafeReplay : public ::testing::TestWithParam<ReplayCase> {};

// A replay's datagrams, byte for byte, with the lines and the recording of what went out.
TEST_P(SafeReplay, SendsNoLiveFrameUntilTheChannelsAreInside) {
  const ReplayCase& c = GetParam();
  const TemporaryFile file(fileOf(c.lines));
  const TemporaryFile recording;
  RunOptions options;
  options.arguments = {"--record", recording.path(), "--replay", file.path()};
  options.arguments.insert(options.arguments.end(), c.options.begin(), c.options.end());
  options.arguments.insert(options.arguments.end(), {kAddress, c.frequency});
  options.receiveOn = kAddress.c_str();
  const RunResult run = runProgram(options);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  char over[32];
  std::snprintf(over, sizeof over, "%d.%03d s", c.lines.back().ms / 1000, c.lines.back().ms % 1000);
  EXPECT_EQ(withoutProgress(run.out),
            "Recording to " + recording.path() + "\nReplaying " + file.path() + ": " +
                std::to_string(c.lines.size()) + " frame(s) of 8 channels over " + over + "\n" +
                "Sending data to " + kAddress + ":1066\n" + c.said + "Exiting...\n");
  std::vector<Bytes> wanted;
  for (const Out out : c.sent) {
    wanted.push_back(datagramOf(c.lines, out, c.channels));
  }
  const std::vector<Bytes> sent = bytesOf(run.datagrams);
  ASSERT_EQ(sent.size(), wanted.size());
  for (std::size_t i = 0; i < sent.size(); ++i) {
    EXPECT_EQ(sent[i], wanted[i]) << "datagram " << i;
  }
  EXPECT_EQ(datagramsOf(recording.contents()), sent);
}

const std::vector<std::string> kLow = {"--safe-start", "axis0=1000..1100"};
const std::vector<std::string> kLowWithFailsafe = {"--safe-start", "axis0=1000..1100", "--failsafe",
                                                   "axis1=1000"};

INSTANTIATE_TEST_SUITE_P(
    Rows, SafeReplay,
    ::testing::Values(
        ReplayCase{"OutsideThenInside",
                   kPushedThenLow,
                   kLow,
                   "50",
                   {live(2), live(3)},
                   "Waiting for axis0 to come to 1000..1100 (now 1900)\n" + kLive},
        // Meanwhile the failsafe frame, over a centred one, at the recording's pace; at the end
        // the failsafe frame over the last sent, as without a safe start.
        ReplayCase{"OutsideThenInsideWithFailsafe",
                   kPushedThenLow,
                   kLowWithFailsafe,
                   "50",
                   {kHeldFailsafe, kHeldFailsafe, live(2), live(3), failsafeOver(3)},
                   "Waiting for axis0 to come to 1000..1100 (now 1900)\n" + kLive + kFailsafeLine},
        ReplayCase{"NeverInsideWithFailsafe",
                   {{0, 1900}, {20, 1800}},
                   kLowWithFailsafe,
                   "50",
                   {kHeldFailsafe, kHeldFailsafe, kHeldFailsafe},
                   "Waiting for axis0 to come to 1000..1100 (now 1900)\n" + kFailsafeLine},
        // On change the held failsafe frame goes out once (the floor of a second never comes).
        ReplayCase{"OnChange",
                   kPushedThenLow,
                   {"--on-change", "--safe-start", "axis0=1000..1100", "--failsafe", "axis1=1000"},
                   "1",
                   {kHeldFailsafe, live(2), live(3), failsafeOver(3)},
                   "Waiting for axis0 to come to 1000..1100 (now 1900)\n" + kLive + kFailsafeLine},
        ReplayCase{
            "EightChannels",
            kPushedThenLow,
            {"--channels", "8", "--safe-start", "axis0=1000..1100", "--failsafe", "axis1=1000"},
            "50",
            {kHeldFailsafe, kHeldFailsafe, live(2), live(3), failsafeOver(3)},
            "Waiting for axis0 to come to 1000..1100 (now 1900)\n" + kLive + kFailsafeLine,
            8},
        ReplayCase{"InsideAtTheStart", {{0, 1050}, {20, 1100}}, kLow, "50", {live(0), live(1)}, ""},
        // Every channel named must be inside at once: one that comes in while the other goes out
        // holds the frames back still. The line names only those outside.
        ReplayCase{"TwoChannelsOneInside",
                   {{0, 1500, 1500}, {20, 1050, 1500}, {40, 1900, 1950}, {60, 1050, 1990}},
                   {"--safe-start", "axis0=1000..1100,axis1=1900..2000"},
                   "50",
                   {live(3)},
                   "Waiting for axis0 to come to 1000..1100 (now 1500), axis1 to 1900..2000 (now "
                   "1500)\n" +
                       kLive},
        ReplayCase{"TwoChannelsTheOtherOutside",
                   {{0, 1050, 1500}, {20, 1050, 1950}},
                   {"--safe-start", "axis0=1000..1100,axis1=1900..2000"},
                   "50",
                   {live(1)},
                   "Waiting for axis1 to come to 1900..2000 (now 1500)\n" + kLive},
        // The ranges' edges are inside.
        ReplayCase{"LowestEdge",
                   {{0, 1001}, {20, 1000}, {40, 1001}},
                   {"--safe-start", "axis0=1000..1000"},
                   "50",
                   {live(1), live(2)},
                   "Waiting for axis0 to come to 1000..1000 (now 1001)\n" + kLive},
        ReplayCase{"HighestEdge",
                   {{0, 1999}, {20, 2000}},
                   {"--safe-start", "axis0=2000..2000"},
                   "50",
                   {live(1)},
                   "Waiting for axis0 to come to 2000..2000 (now 1999)\n" + kLive}),
    [](const auto& test) { return std::string(test.param.what); });

// A pad whose first axis moves up a little every pass, from its lowest: held back until it comes
// into 1200..1300, and every frame of it live from then on, the first of them the first inside.
TEST(SafeController, GoesLiveWhenTheStickComesIntoRange) {
  const TemporaryFile recording;
  RunOptions options;
  options.arguments = {"--record",         recording.path(), "--safe-start",
                       "axis0=1200..1300", kAddress,         "1000"};
  options.environment = {"VJOY_DEVICES=" + pad(3, 5, 1, TestPad::kName), "VJOY_MOVE=1",
                         "VJOY_PASSES=80"};
  options.receiveOn = kAddress.c_str();
  const RunResult run = runProgram(options);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(withoutProgress(run.out),
            startLine("1000") + "Recording to " + recording.path() + "\n" + description() +
                "Sending data to " + kAddress + ":1066\n" +
                "Waiting for axis0 to come to 1200..1300 (now 1000)\n" + kLive + "Exiting...\n");
  const std::vector<Bytes> sent = bytesOf(run.datagrams);
  ASSERT_GE(sent.size(), 3u);
  // The last is SDL's frame of the lost pad, which a live stream sends as it always did.
  std::uint16_t before = 0;
  for (std::size_t i = 0; i + 1 < sent.size(); ++i) {
    const std::uint16_t axis0 = static_cast<std::uint16_t>(sent[i][0] | sent[i][1] << 8);
    EXPECT_GT(axis0, before) << "datagram " << i;
    EXPECT_GE(axis0, i == 0 ? 1200 : 1000) << "datagram " << i;
    before = axis0;
  }
  EXPECT_LE(sent[0][0] | sent[0][1] << 8, 1205) << "a frame inside was held back";
  EXPECT_EQ(datagramsOf(recording.contents()), sent);
}

// The pad goes, and another comes back with its stick where the driver puts it until its first
// event (1500, far from a low throttle): the failsafe frame goes on at the rate, and no frame of
// the new pad goes out.
TEST(SafeController, HoldsAPadPluggedInAgainWithItsStickPushed) {
  const TemporaryFile recording;
  RunOptions options;
  options.arguments = {"--record",     recording.path(),   "--reconnect",
                       "--safe-start", "axis0=1000..1100", "--failsafe",
                       "axis2=1000",   kAddress,           "50"};
  options.environment = testPad(3, ";" + pad(3, 5, 1, "Other"));
  options.environment.insert(options.environment.end(),
                             {"VJOY_UNPLUGGED=1", "VJOY_EVENTS=@200:plug:1"});
  options.receiveOn = kAddress.c_str();
  options.signal = SIGTERM;
  options.signalAfter = "Waiting for axis0";
  options.signalAfterDatagrams = 0;
  const RunResult run = runProgram(options);
  EXPECT_EQ(run.terminatedBy, SIGTERM);
  const std::string failsafeLine =
      "Sending the failsafe frame: axis2=1000, the other channels as last sent\n";
  EXPECT_EQ(withoutProgress(run.out),
            startLine("50") + "Recording to " + recording.path() + "\n" + description() +
                "Sending data to " + kAddress + ":1066\n" + failsafeLine +
                "Waiting for a joystick to be plugged in\n" + description("Other") +
                "Waiting for axis0 to come to 1000..1100 (now 1500)\n" + failsafeLine);
  std::vector<std::uint16_t> failsafe = kTestPadFrame;
  failsafe[2] = 1000;
  const std::vector<Bytes> sent = bytesOf(run.datagrams);
  ASSERT_GE(sent.size(), 3u);
  for (std::size_t i = 0; i < sent.size(); ++i) {
    EXPECT_EQ(sent[i], wireBytes(i == 0 ? kTestPadFrame : failsafe)) << "datagram " << i;
  }
  EXPECT_EQ(datagramsOf(recording.contents()), sent);
}

// What goes out while no live frame does, for each --failsafe with and without --safe-start and
// --reconnect: the test pad, unplugged in its third pass; with --reconnect another pad comes
// back, its stick at 1500, outside the safe start's range, and a stop ends the run. The rows give
// the datagrams as runs of one frame each, in order.
struct NotLiveCase {
  const char* what;
  std::vector<std::string> options;  // before the address
  bool reconnect;
  bool safeStart;
  std::vector<Bytes> runs;
  int status = 0;  // -1: ended by the stop
};

class NotLive : public ::testing::TestWithParam<NotLiveCase> {};

Bytes with2(std::vector<std::uint16_t> frame, std::uint16_t axis2) {
  frame[2] = axis2;
  return wireBytes(frame);
}

const Bytes kPadLive = wireBytes(kTestPadFrame);
const Bytes kPadFailsafe = with2(kTestPadFrame, 1000);
const Bytes kLost = wireBytes(kUnpluggedFrame);
// The other pad: its three axes centred, its four buttons released.
const std::vector<std::uint16_t> kOtherFrame{1500, 1500, 1500, 1500, 1500, 1500, 1500, 1500,
                                             1000, 1000, 1000, 1000, 1500, 1500, 1500, 1500,
                                             1500, 1500, 1500, 1500, 1500, 1500, 1500, 1500};
const Bytes kOther = wireBytes(kOtherFrame);
const Bytes kOtherFailsafe = with2(kOtherFrame, 1000);
const std::vector<std::string> kValues{"--failsafe", "axis2=1000"};
const std::vector<std::string> kHold{"--failsafe", "hold"};
const std::vector<std::string> kQuiet{"--failsafe", "quiet"};

TEST_P(NotLive, IsWhatTheFailsafeSays) {
  const NotLiveCase& c = GetParam();
  RunOptions options;
  options.arguments = c.options;
  if (c.reconnect) {
    options.arguments.push_back("--reconnect");
  }
  if (c.safeStart) {
    options.arguments.insert(options.arguments.end(), {"--safe-start", "axis0=1000..1100"});
  }
  options.arguments.insert(options.arguments.end(), {kAddress, "50"});
  options.environment = testPad(3, ";" + pad(3, 4, 1, "Other"));
  options.environment.insert(options.environment.end(),
                             {"VJOY_UNPLUGGED=1", "VJOY_EVENTS=@200:plug:1"});
  options.receiveOn = kAddress.c_str();
  if (c.reconnect) {
    // Once the other pad is held back, or its frames go out.
    options.signal = SIGTERM;
    options.signalWhen = [&c](const std::string& out, const std::vector<Datagram>& got) {
      return c.safeStart ? out.find("Waiting for axis0") != std::string::npos
                         : !got.empty() && got.back().bytes == kOther;
    };
  }
  const RunResult run = runProgram(options);
  EXPECT_EQ(run.status, c.status);
  EXPECT_EQ(run.terminatedBy, c.status == -1 ? SIGTERM : 0);
  std::vector<Bytes> runs;
  for (const Datagram& datagram : run.datagrams) {
    if (runs.empty() || runs.back() != datagram.bytes) {
      runs.push_back(datagram.bytes);
    }
  }
  EXPECT_EQ(runs, c.runs);
}

INSTANTIATE_TEST_SUITE_P(
    Choices, NotLive,
    ::testing::Values(
        // While the other pad is held back, the failsafe frame goes on; hold the pad's last
        // frame; quiet nothing, after SDL's frame of the lost pad.
        NotLiveCase{"ValuesAtASafeStart", kValues, true, true, {kPadLive, kPadFailsafe}, -1},
        NotLiveCase{"HoldAtASafeStart", kHold, true, true, {kPadLive}, -1},
        NotLiveCase{"QuietAtASafeStart", kQuiet, true, true, {kPadLive, kLost}, -1},
        // Without a safe start the other pad's frames go live; a stop with values sends the
        // failsafe frame over its last.
        NotLiveCase{"ValuesReconnecting",
                    kValues,
                    true,
                    false,
                    {kPadLive, kPadFailsafe, kOther, kOtherFailsafe},
                    -1},
        NotLiveCase{"HoldReconnecting", kHold, true, false, {kPadLive, kOther}, -1},
        NotLiveCase{"QuietReconnecting", kQuiet, true, false, {kPadLive, kLost, kOther}, -1},
        // Without --reconnect the unplug ends the run: the failsafe frame last, or SDL's.
        NotLiveCase{"ValuesAtTheEnd", kValues, false, false, {kPadLive, kPadFailsafe}},
        NotLiveCase{"ValuesAtTheEndOfASafeStart", kValues, false, true, {kPadLive, kPadFailsafe}},
        NotLiveCase{"QuietAtTheEnd", kQuiet, false, false, {kPadLive, kLost}},
        NotLiveCase{"QuietAtTheEndOfASafeStart", kQuiet, false, true, {kPadLive, kLost}},
        // Hold holds the last frame while --reconnect waits, and has nothing to do without it.
        NotLiveCase{"HoldWithoutReconnect", kHold, false, true, {}, 1}),
    [](const auto& test) { return std::string(test.param.what); });

}  // namespace
