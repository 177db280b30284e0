// Options where they meet, through the built programs: one row per combination, the sender alone
// with a loopback receiver, or the sender feeding the monitor.

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "e2e/ProgramRunner.h"
#include "e2e/SenderLines.h"
#include "support/Lines.h"
#include "support/TestPad.h"

using namespace joystick_udp;

namespace {

using std::chrono::milliseconds;

// The first channels of a frame.
std::vector<std::uint16_t> first(std::size_t count, const std::vector<std::uint16_t>& frame) {
  return {frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(count)};
}

// A monitor's line for a frame, after its time and sender.
std::string shown(const std::vector<std::uint16_t>& frame) {
  std::string values;
  for (const std::uint16_t value : frame) {
    values += " " + std::to_string(value);
  }
  return values;
}

struct Outcome {
  RunResult sender;
  std::vector<std::string> monitorLines;  // less the time and the sender of each
  std::string monitorErr;
};

struct Combination {
  const char* what;
  std::vector<std::string> sender;       // its arguments
  std::vector<std::string> environment;  // its pads
  // Without a monitor, the test receives the datagrams here (port 1066 unless the row's own
  // --port says otherwise); with one, the monitor does.
  const char* address;
  std::vector<std::string> monitor;  // the monitor's arguments, or none
  std::uint16_t port = kDestinationPort;
  std::size_t stopAfterDatagrams = 0;  // stopped once so many arrived; 0: the sender ends itself
  std::string out = "";                // the sender's, after the start line, less progress lines
  std::string err = "";
  std::function<void(const Outcome&)> check = [](const Outcome&) {};
  bool ownNetwork = false;     // needs the suite's network of its own (multicast)
  int stopSignal = SIGTERM;    // what stops it
  std::string stopAfter = "";  // or stopped once its standard output shows this
};

class Combinations : public ::testing::TestWithParam<Combination> {};

TEST_P(Combinations, WorkTogether) {
  const Combination& c = GetParam();
  const char* own = std::getenv("JOYSTICK_UDP_PRIVATE_NETWORK");
  if (c.ownNetwork && (own == nullptr || std::strcmp(own, "1") != 0)) {
    GTEST_SKIP() << "runs only in the suite's network of its own";
  }
  std::vector<std::string> monitorCommand{JOYSTICK_UDP_MONITOR};
  monitorCommand.insert(monitorCommand.end(), c.monitor.begin(), c.monitor.end());
  std::unique_ptr<BackgroundProcess> monitor;
  if (!c.monitor.empty()) {
    monitor = std::make_unique<BackgroundProcess>(monitorCommand);
    ASSERT_TRUE(monitor->waitUntilBound(c.address, c.port)) << monitor->stop(SIGKILL).err;
  }
  RunOptions options;
  options.arguments = c.sender;
  options.environment = c.environment;
  options.receiveOn = monitor ? nullptr : c.address;
  options.receivePort = c.port;
  const bool stopped = c.stopAfterDatagrams > 0 || !c.stopAfter.empty();
  if (stopped) {
    options.signal = c.stopSignal;
    options.signalAfterDatagrams = c.stopAfterDatagrams;
    options.signalAfter = c.stopAfter;
  }
  Outcome outcome;
  outcome.sender = runProgram(options);
  const RunResult& run = outcome.sender;
  EXPECT_EQ(run.status, stopped ? -1 : 0);
  EXPECT_EQ(run.terminatedBy, stopped ? c.stopSignal : 0);
  const std::string frequency = c.sender.empty() ? "5" : c.sender.back();
  EXPECT_EQ(withoutProgress(run.out), startLineFor(options.arguments, frequency) + c.out);
  EXPECT_EQ(run.err, c.err);
  if (monitor) {
    // The sender's datagrams, and one more from the test's own socket to know they have all
    // come: the sender's go first.
    sendRaw(c.address, {}, c.port);
    EXPECT_TRUE(monitor->waitForText("malformed 0 bytes"));
    const BackgroundProcess::Ended ended = monitor->stop(SIGTERM);
    EXPECT_EQ(ended.status, 0);
    for (const std::string& line : linesOf(ended.out)) {
      std::smatch parts;
      if (std::regex_match(line, parts, std::regex(R"(\d+\.\d{3} [0-9.]+:\d+( .*))"))) {
        outcome.monitorLines.push_back(parts[1].str());
      } else {
        ADD_FAILURE() << "not a monitor's line: " << line;
      }
    }
    ASSERT_FALSE(outcome.monitorLines.empty());
    EXPECT_EQ(outcome.monitorLines.back(), " malformed 0 bytes");
    outcome.monitorLines.pop_back();
    outcome.monitorErr = ended.err;
  }
  c.check(outcome);
}

const std::string kSending = "Sending data to 127.20.5.1:1066\n";
const std::string kWaiting = "Waiting for a joystick to be plugged in\n";

// Recordings of the test's own: three steps of axis 0, 200 ms apart, of 8 channels; button 0
// pressed and released every 20 ms, of 24.
const std::string kSteps = RECORDINGS "/steps.csv";
const std::string kButtons = RECORDINGS "/buttons.csv";
const std::vector<std::uint16_t> kStep0{1000, 1500, 1500, 1500, 1500, 1500, 1500, 1500};
const std::vector<std::uint16_t> kStep1{1250, 1500, 1500, 1500, 1500, 1500, 1500, 1500};
const std::vector<std::uint16_t> kStep2{2000, 1500, 1500, 1500, 1500, 1500, 1500, 1999};

// The frame of 24 channels that a step of 8 makes: the rest at 1500.
std::vector<unsigned char> whole(std::vector<std::uint16_t> step) {
  step.resize(kFrameChannels, kChannelNeutral);
  return wireBytes(step);
}

// The datagrams, each run of the same one as one.
std::vector<std::vector<unsigned char>> distinct(const std::vector<Datagram>& datagrams) {
  std::vector<std::vector<unsigned char>> runs;
  for (const Datagram& datagram : datagrams) {
    if (runs.empty() || runs.back() != datagram.bytes) {
      runs.push_back(datagram.bytes);
    }
  }
  return runs;
}

// The datagrams that repeat the one before them are the floor's: no more than one for each floor
// of the time the run spans, and one more (the floor is kept on the looks' grid from the first,
// so load only makes them fewer).
void repeatsOnlyAtTheFloor(const std::vector<Datagram>& datagrams, milliseconds floor) {
  ASSERT_FALSE(datagrams.empty());
  std::size_t repeats = 0;
  for (std::size_t i = 1; i < datagrams.size(); ++i) {
    repeats += datagrams[i].bytes == datagrams[i - 1].bytes ? 1 : 0;
  }
  const auto span = datagrams.back().arrival - datagrams.front().arrival;
  EXPECT_LE(repeats, static_cast<std::size_t>(span / floor) + 1)
      << datagrams.size() << " datagrams in " << span.count() << " ns";
}

std::vector<std::string> with(std::vector<std::string> settings,
                              const std::vector<std::string>& more) {
  settings.insert(settings.end(), more.begin(), more.end());
  return settings;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, Combinations,
    ::testing::Values(
        // Button 0 (channel 8) changes every 10 ms, but only channels 0 to 7 are sent: nothing
        // that is sent changes until the unplug, so the floor of a second alone repeats a frame.
        Combination{"OnChangeWithEightChannels",
                    {"--on-change", "--channels", "8", "127.20.5.1", "1"},
                    with(testPad(300), {"VJOY_CHANGE_EVERY=10000"}),
                    "127.20.5.1",
                    {},
                    kDestinationPort,
                    0,
                    description() + kSending + "Exiting...\n",
                    "",
                    [](const Outcome& o) {
                      const std::vector<Datagram>& got = o.sender.datagrams;
                      ASSERT_GE(got.size(), 2u);
                      EXPECT_EQ(got.front().bytes, wireBytes(first(8, kTestPadFrame)));
                      EXPECT_EQ(got.back().bytes, wireBytes(first(8, kUnpluggedFrame)));
                      repeatsOnlyAtTheFloor(got, milliseconds(1000));
                    }},
        // Each controller that --reconnect opens starts with a datagram of its own, changed or
        // not.
        Combination{"OnChangeAcrossAReconnect",
                    {"--on-change", "--reconnect", "127.20.5.1", "1"},
                    with(testPad(-1), {"VJOY_EVENTS=50:unplug:0,52:plug:0"}),
                    "127.20.5.1",
                    {},
                    kDestinationPort,
                    3,
                    description() + kSending + kWaiting + description(),
                    "",
                    [](const Outcome& o) {
                      const std::vector<Datagram>& got = o.sender.datagrams;
                      ASSERT_GE(got.size(), 3u);
                      EXPECT_EQ(got[0].bytes, wireBytes(kTestPadFrame));
                      EXPECT_EQ(got[1].bytes, wireBytes(kUnpluggedFrame));
                      EXPECT_EQ(got[2].bytes, wireBytes(kTestPadFrame));
                    }},
        // A controller that fails to open is said once and tried again while it stays plugged
        // in; nothing says that none is plugged in.
        Combination{"ReconnectWithAControllerThatFailsToOpen",
                    {"--reconnect", "127.20.5.1", "200"},
                    with(testPad(-1), {"VJOY_FAIL_OPENS=2"}),
                    "127.20.5.1",
                    {},
                    kDestinationPort,
                    3,
                    "Trying again to open joystick: Pad\n" + description() + kSending,
                    "Failed to open joystick: injected open failure\n",
                    [](const Outcome& o) {
                      for (const Datagram& datagram : o.sender.datagrams) {
                        EXPECT_EQ(datagram.bytes, wireBytes(kTestPadFrame));
                      }
                    }},
        // The loopback network's broadcast address, allowed.
        Combination{"BroadcastOnLoopback",
                    {"--broadcast", "--port", "1071", "127.255.255.255", "1000"},
                    testPad(3),
                    "127.255.255.255",
                    {},
                    1071,
                    0,
                    description() + "Sending data to 127.255.255.255:1071\nExiting...\n",
                    "",
                    [](const Outcome& o) {
                      ASSERT_EQ(o.sender.datagrams.size(), 3u);
                      EXPECT_EQ(o.sender.datagrams[0].bytes, wireBytes(kTestPadFrame));
                    }},
        // A monitor that reads whole frames hears an 8-channel sender, and says how to read it.
        Combination{"MonitorAndAnEightChannelSender",
                    {"--channels", "8", "127.20.5.2", "1000"},
                    testPad(3),
                    "127.20.5.2",
                    {"127.20.5.2"},
                    kDestinationPort,
                    0,
                    description() + "Sending data to 127.20.5.2:1066\nExiting...\n",
                    "",
                    [](const Outcome& o) {
                      EXPECT_EQ(o.monitorLines, std::vector<std::string>(3, " malformed 16 bytes"));
                      EXPECT_EQ(o.monitorErr,
                                "Datagrams of 16 bytes arrive: frames of 8 channels? --channels 8 "
                                "reads them\n");
                    }},
        // A multicast group, which the monitor joins.
        Combination{"MonitorOnAMulticastGroup",
                    {"239.66.0.1", "1000"},
                    testPad(3),
                    "239.66.0.1",
                    {"239.66.0.1"},
                    kDestinationPort,
                    0,
                    description() + "Sending data to 239.66.0.1:1066\nExiting...\n",
                    "",
                    [](const Outcome& o) {
                      ASSERT_EQ(o.monitorLines.size(), 3u);
                      EXPECT_EQ(o.monitorLines[0], shown(kTestPadFrame));
                    },
                    true},
        // A host name on both sides.
        Combination{"MonitorAndSenderByName",
                    {"--port", "1070", "localhost", "1000"},
                    testPad(3),
                    "127.0.0.1",
                    {"--port", "1070", "localhost"},
                    1070,
                    0,
                    description() + "Sending data to localhost:1070\nExiting...\n",
                    "",
                    [](const Outcome& o) {
                      ASSERT_EQ(o.monitorLines.size(), 3u);
                      EXPECT_EQ(o.monitorLines[0], shown(kTestPadFrame));
                    }}),
    [](const auto& test) { return std::string(test.param.what); });

// The test pad with its hat (after its three axes, on channels 3 and 4) at a position.
std::vector<unsigned char> withHat(std::uint16_t leftRight, std::uint16_t upDown) {
  std::vector<std::uint16_t> frame = kTestPadFrame;
  frame[3] = leftRight;
  frame[4] = upDown;
  return wireBytes(frame);
}

const std::string kHatLine = "Hat 1 of 1 on channels 3 and 4\n";

INSTANTIATE_TEST_SUITE_P(
    Hats, Combinations,
    ::testing::Values(
        // --on-change sees a hat move as a change: up, then right and down at once.
        Combination{"HatsOnChange",
                    {"--hats", "--on-change", "127.20.5.1", "1"},
                    with(testPad(12), {"VJOY_HAT_AT=4:1,8:6"}),
                    "127.20.5.1",
                    {},
                    kDestinationPort,
                    0,
                    description() + kHatLine + kSending + "Exiting...\n",
                    "",
                    [](const Outcome& o) {
                      EXPECT_EQ(distinct(o.sender.datagrams),
                                (std::vector<std::vector<unsigned char>>{
                                    withHat(1500, 1500), withHat(1500, 1000), withHat(2000, 2000),
                                    wireBytes(kUnpluggedFrame)}));
                    }},
        // Each controller that --reconnect opens has its hats placed anew.
        Combination{"HatsAcrossAReconnect",
                    {"--hats", "--reconnect", "127.20.5.1", "200"},
                    with(testPad(-1), {"VJOY_EVENTS=3:unplug:0,5:plug:0", "VJOY_HATS=8"}),
                    "127.20.5.1",
                    {},
                    kDestinationPort,
                    4,
                    description() + kHatLine + kSending + kWaiting + description() + kHatLine,
                    "",
                    [](const Outcome& o) {
                      ASSERT_GE(o.sender.datagrams.size(), 4u);
                      EXPECT_EQ(o.sender.datagrams.front().bytes, withHat(1000, 1500));
                      EXPECT_EQ(o.sender.datagrams.back().bytes, withHat(1000, 1500));
                    }},
        // A hat's channel holds a safe start back as an axis does: until the hat points left.
        Combination{"HatsWithASafeStart",
                    {"--hats", "--safe-start", "axis3=1000..1000", "127.20.5.1", "100"},
                    with(testPad(12), {"VJOY_HAT_AT=4:8"}),
                    "127.20.5.1",
                    {},
                    kDestinationPort,
                    0,
                    description() + kHatLine + kSending +
                        "Waiting for axis3 to come to 1000..1000 (now 1500)\nSending live frames\n"
                        "Exiting...\n",
                    "",
                    [](const Outcome& o) {
                      EXPECT_EQ(distinct(o.sender.datagrams),
                                (std::vector<std::vector<unsigned char>>{
                                    withHat(1000, 1500), wireBytes(kUnpluggedFrame)}));
                    }}),
    [](const auto& test) { return std::string(test.param.what); });

// A trigger held down in the gamepad layout (channel 4) until the pad goes: nothing but the
// failsafe frame, over a centred one, from the start to the end.
TEST(Combinations, GamepadWithATriggerHeldAtASafeStart) {
  RunOptions options;
  options.arguments = {"--gamepad",  "--safe-start", "axis4=1000..1100", "--failsafe", "axis4=1000",
                       "127.20.5.1", "100"};
  options.environment = {"VJOY_DEVICES=" + pad(6, 16, 0, "Pad"), "VJOY_GAMEPAD=1",
                         "VJOY_AXES=0,0,0,0,32767,-32768", "VJOY_PASSES=5"};
  options.receiveOn = "127.20.5.1";
  const RunResult run = runProgram(options);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(withoutProgress(run.out),
            startLine("100") + "Found 1 joystick(s)\nOpened joystick: Pad\n" +
                "Axes: 6, Buttons: 16, Balls: 0, Hats: 0\n" + kSending +
                "Waiting for axis4 to come to 1000..1100 (now 1999)\n" +
                "Sending the failsafe frame: axis4=1000, the other channels as last sent\n" +
                "Exiting...\n");
  std::vector<std::uint16_t> held(kFrameChannels, kChannelNeutral);
  held[4] = 1000;
  ASSERT_FALSE(run.datagrams.empty());
  for (const Datagram& datagram : run.datagrams) {
    EXPECT_EQ(datagram.bytes, wireBytes(held));
  }
}

// The test pad's frame, or SDL's of the lost pad, with the failsafe's values in place.
std::vector<unsigned char> failsafe(std::vector<std::uint16_t> frame,
                                    const std::vector<std::pair<std::size_t, std::uint16_t>>& set,
                                    std::size_t channels = kFrameChannels) {
  for (const auto& [channel, value] : set) {
    frame[channel] = value;
  }
  return wireBytes(first(channels, frame));
}

INSTANTIATE_TEST_SUITE_P(
    Failsafe, Combinations,
    ::testing::Values(
        // The datagram carries the channels asked for.
        Combination{
            "WithEightChannels",
            {"--channels", "8", "--failsafe", "axis2=1000", "127.20.5.1", "1000"},
            testPad(3),
            "127.20.5.1",
            {},
            kDestinationPort,
            0,
            description() + kSending +
                "Sending the failsafe frame: axis2=1000, the other channels as last "
                "sent\nExiting...\n",
            "",
            [](const Outcome& o) {
              ASSERT_EQ(o.sender.datagrams.size(), 3u);
              EXPECT_EQ(o.sender.datagrams.back().bytes, failsafe(kTestPadFrame, {{2, 1000}}, 8));
            }}),
    [](const auto& test) { return std::string(test.param.what); });

INSTANTIATE_TEST_SUITE_P(
    Replays, Combinations,
    ::testing::Values(
        // A recording in place of a controller, at a fixed rate: each frame in its turn, the
        // channels it lacks at rest, the end of the file as an unplug; SDL never starts.
        Combination{"ReplayAtAFixedRate",
                    {"--replay", kSteps, "127.20.5.1", "1000"},
                    {},
                    "127.20.5.1",
                    {},
                    kDestinationPort,
                    0,
                    "Replaying " + kSteps + ": 3 frame(s) of 8 channels over 0.400 s\n" + kSending +
                        "Exiting...\n",
                    "",
                    [](const Outcome& o) {
                      EXPECT_EQ(o.sender.sdlInits, 0);
                      EXPECT_EQ(distinct(o.sender.datagrams),
                                (std::vector<std::vector<unsigned char>>{
                                    whole(kStep0), whole(kStep1), whole(kStep2)}));
                    }},
        // --on-change and --channels on a replay as on a controller: button 0 changes every
        // 20 ms, but only channels 0 to 7 go out, so one frame and the floor's repeats do.
        Combination{"ReplayOnChangeWithEightChannels",
                    {"--replay", kButtons, "--on-change", "--channels", "8", "127.20.5.1", "1"},
                    {},
                    "127.20.5.1",
                    {},
                    kDestinationPort,
                    0,
                    "Replaying " + kButtons + ": 11 frame(s) of 24 channels over 0.200 s\n" +
                        kSending + "Exiting...\n",
                    "",
                    [](const Outcome& o) {
                      ASSERT_FALSE(o.sender.datagrams.empty());
                      EXPECT_EQ(distinct(o.sender.datagrams),
                                (std::vector<std::vector<unsigned char>>{
                                    wireBytes({1000, 1500, 1500, 1500, 1500, 1500, 1500, 1500})}));
                      repeatsOnlyAtTheFloor(o.sender.datagrams, milliseconds(1000));
                    }},
        // With --on-change each frame goes out once, as its time comes, and --loop starts the
        // file again after a round of 600 ms.
        Combination{"ReplayOnChangeInALoop",
                    {"--replay", kSteps, "--loop", "--on-change", "127.20.5.1", "1"},
                    {},
                    "127.20.5.1",
                    {},
                    kDestinationPort,
                    7,
                    "Replaying " + kSteps + " in a loop: 3 frame(s) of 8 channels over 0.400 s\n" +
                        kSending,
                    "",
                    [](const Outcome& o) {
                      const auto runs = distinct(o.sender.datagrams);
                      ASSERT_GE(runs.size(), 7u);
                      for (std::size_t i = 0; i < runs.size(); ++i) {
                        const std::vector<std::uint16_t>& step = i % 3 == 0   ? kStep0
                                                                 : i % 3 == 1 ? kStep1
                                                                              : kStep2;
                        EXPECT_EQ(runs[i], whole(step)) << "frame " << i;
                      }
                    }}),
    [](const auto& test) { return std::string(test.param.what); });

}  // namespace
