// The built program end to end: its command line, every line it prints (each stream, and both
// merged in order), its exit status and the datagrams a loopback receiver gets.

#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "e2e/ProgramRunner.h"
#include "e2e/SenderLines.h"
#include "support/FailingDestinations.h"
#include "support/Lines.h"
#include "support/TemporaryFile.h"
#include "support/TestPad.h"

using namespace joystick_udp;

namespace {

using std::chrono::milliseconds;

const std::string kUsageTail = " send.ip.addr.v4 [Frequency]\n";

std::vector<std::string> onePad(int passes) { return testPad(passes); }

struct StreamCase {
  const char* what;
  std::vector<std::string> arguments;
  int passes;             // the pad is unplugged during this pass's refresh
  const char* receiveOn;  // where the frames go
  std::string frequency;  // as the start line shows it
  std::string progress;   // the progress lines between "Sending" and "Exiting"
};

class Stream : public ::testing::TestWithParam<StreamCase> {};

// Every pass sends one frame; the one whose refresh discovers the removal is still sent, and
// the next read ends the run.
TEST_P(Stream, SendsEveryPassUntilTheJoystickIsUnplugged) {
  const StreamCase& c = GetParam();
  RunOptions options;
  options.arguments = c.arguments;
  options.environment = onePad(c.passes);
  options.receiveOn = c.receiveOn;
  const RunResult run = runProgram(options);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, startLine(c.frequency) + description() + "Sending data to " + c.receiveOn +
                         ":1066\n" + c.progress + "Exiting...\n");
  EXPECT_EQ(run.err, "");
  ASSERT_EQ(run.datagrams.size(), static_cast<std::size_t>(c.passes));
  for (std::size_t i = 0; i + 1 < run.datagrams.size(); ++i) {
    ASSERT_EQ(run.datagrams[i].bytes, wireBytes(kTestPadFrame)) << "datagram " << i;
  }
  if (c.passes > 0) {
    EXPECT_EQ(run.datagrams.back().bytes, wireBytes(kUnpluggedFrame));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, Stream,
    ::testing::Values(StreamCase{"Unplugged", {"127.20.0.1", "1000"}, 3, "127.20.0.1", "1000", ""},
                      StreamCase{"NoArguments", {}, 2, "127.0.0.1", "5", ""},
                      StreamCase{"OnlyAddress", {"127.20.0.2"}, 1, "127.20.0.2", "5", ""},
                      StreamCase{"FirstReadFails", {"127.20.0.3"}, 0, "127.20.0.3", "5", ""},
                      StreamCase{"Progress",
                                 {"127.20.0.4", "2000"},
                                 201,
                                 "127.20.0.4",
                                 "2000",
                                 "Sent 100 packets\nSent 200 packets\n"}),
    [](const auto& test) { return std::string(test.param.what); });

// The port and the channel count asked for: ArduPilot's simulator's form of RC input, the first
// 16 channels to port 5501.
TEST(Program, SendsTheChannelsAskedForToThePortAskedFor) {
  RunOptions options;
  options.arguments = {"--channels", "16", "--port", "5501", "127.20.3.1", "1000"};
  options.environment = onePad(3);
  options.receiveOn = "127.20.3.1";
  options.receivePort = 5501;
  const RunResult run = runProgram(options);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out,
            startLine("1000") + description() + "Sending data to 127.20.3.1:5501\nExiting...\n");
  ASSERT_EQ(run.datagrams.size(), 3u);
  EXPECT_EQ(run.datagrams[0].bytes, wireBytes({kTestPadFrame.begin(), kTestPadFrame.begin() + 16}));
}

struct SetUpCase {
  const char* what;
  std::string address;
  std::string hint = "";  // the line after the error, if any
};

const std::string kBroadcastHint = "A broadcast address needs --broadcast\n";

class SetUpFailure : public ::testing::TestWithParam<SetUpCase> {};

// An address that can never be sent to ends the run with its line, before SDL starts; the text
// reaches only the address conversion and the console, as typed. Each stream on its own, then
// both through one pipe in event order.
TEST_P(SetUpFailure, EndsTheRunBeforeTheController) {
  RunOptions options;
  options.arguments = {GetParam().address, "5000"};
  options.environment = onePad(1);
  const RunResult separate = runProgram(options);
  EXPECT_EQ(separate.status, 1);
  EXPECT_EQ(separate.out, startLine("5000"));
  EXPECT_EQ(separate.err, "Invalid address: " + GetParam().address + "\n" + GetParam().hint);
  EXPECT_EQ(separate.sdlInits, 0);

  options.mergeStreams = true;
  const RunResult merged = runProgram(options);
  EXPECT_EQ(merged.status, 1);
  EXPECT_EQ(merged.partialReads, 0) << "a line was written in pieces";
  EXPECT_EQ(merged.out,
            startLine("5000") + "Invalid address: " + GetParam().address + "\n" + GetParam().hint);
}

INSTANTIATE_TEST_SUITE_P(Addresses, SetUpFailure,
                         ::testing::Values(SetUpCase{"Word", "abc"}, SetUpCase{"Empty", ""},
                                           SetUpCase{"AllOnes", "255.255.255.255", kBroadcastHint},
                                           SetUpCase{"Hostile", "%s%n%x\x1b[2J\xff\xfe" +
                                                                    std::string(100000, 'A')}),
                         [](const auto& test) { return std::string(test.param.what); });

class LastingFailure : public ::testing::TestWithParam<FailingDestination> {};

// Every pass fails as fast as the program runs: the first failure in full, then a count at most
// once a second, which together account for every pass.
TEST_P(LastingFailure, CostsAFewLinesASecond) {
  const FailingDestination& c = GetParam();
  if (c.isolated && !inIsolatedNetwork()) {
    GTEST_SKIP() << "runs only in an isolated network";
  }
  RunOptions options;
  options.arguments = {c.address, "5000"};
  options.environment = onePad(20000);
  const auto started = std::chrono::steady_clock::now();
  const RunResult run = runProgram(options);
  const auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started)
          .count();
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("Sent 20000 packets\nExiting...\n"), std::string::npos) << run.out;
  const std::string code = std::to_string(c.error);
  const std::vector<std::string> lines = linesOf(run.err);
  ASSERT_GE(lines.size(), 2u) << run.err;
  EXPECT_EQ(lines[0], "Send failed: " + code);
  EXPECT_EQ(lines[1], "Failed to send UDP packet");
  // A refusal of a broadcast address says once what it needs.
  const std::size_t hinted = c.error == kRefusedError ? 1 : 0;
  if (hinted == 1) {
    EXPECT_EQ(lines[2] + "\n", kBroadcastHint);
  }
  const std::regex count("Failed to send UDP packet (\\d+) more times? \\(Send failed: " + code +
                         "\\)");
  long said = 1;
  for (std::size_t i = 2 + hinted; i < lines.size(); ++i) {
    std::smatch number;
    ASSERT_TRUE(std::regex_match(lines[i], number, count)) << lines[i];
    said += std::stol(number[1].str());
  }
  EXPECT_EQ(said, 20000);
  EXPECT_LE(static_cast<long>(lines.size() - 2 - hinted), seconds + 2) << run.err;
}

INSTANTIATE_TEST_SUITE_P(Destinations, LastingFailure, ::testing::ValuesIn(kFailingDestinations),
                         [](const auto& test) { return std::string(test.param.what); });

// Both streams through one pipe: the failure lines fall among the others in event order, and
// the count still untold comes before the end.
TEST(Program, FailureLinesKeepTheirPlace) {
  RunOptions options;
  options.arguments = {"127.255.255.255", "-2"};
  options.environment = onePad(2);
  options.mergeStreams = true;
  const RunResult run = runProgram(options);
  EXPECT_EQ(run.status, 0);
  const std::string code = std::to_string(EACCES);
  EXPECT_EQ(run.out, startLine("-2") + description() + "Sending data to 127.255.255.255:1066\n" +
                         "Send failed: " + code + "\nFailed to send UDP packet\n" + kBroadcastHint +
                         "Failed to send UDP packet 1 more time (Send failed: " + code + ")\n" +
                         "Exiting...\n");
}

// A neighbour on the local network that never answers: the system cannot take a datagram for it
// at once, and the program goes on without it rather than waiting (CTest gives it such a
// network). A send that waited would make the run last minutes.
TEST(Program, NeverWaitsForAnAbsentNeighbour) {
  const char* neighbour = std::getenv("JOYSTICK_UDP_SILENT_NEIGHBOUR");
  if (neighbour == nullptr) {
    GTEST_SKIP() << "runs only beside a neighbour that never answers";
  }
  RunOptions options;
  options.arguments = {neighbour, "5000"};
  options.environment = onePad(20000);
  const RunResult run = runProgram(options);
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("Sent 20000 packets\nExiting...\n"), std::string::npos) << run.out;
  EXPECT_LT(linesOf(run.err).size(), 100u) << run.err;
}

// A failsafe frame that cannot be sent is a failure of the run, said in full, whatever was said
// of the passes before it.
TEST(Program, SaysAFailsafeFrameThatWasNotSent) {
  if (!inIsolatedNetwork()) {
    GTEST_SKIP() << "runs only in an isolated network";
  }
  RunOptions options;
  options.arguments = {"--failsafe", "axis2=1000", "127.0.0.1", "1000"};
  options.environment = onePad(3);
  const RunResult run = runProgram(options);
  EXPECT_EQ(run.status, 1);
  const std::string code = std::to_string(kUnreachableError);
  EXPECT_EQ(run.err, "Send failed: " + code + "\nFailed to send UDP packet\n" +
                         "Failed to send UDP packet 1 more time (Send failed: " + code + ")\n" +
                         "Failed to send the failsafe frame (Send failed: " + code + ")\n");
  EXPECT_EQ(run.out, startLine("1000") + description() + "Sending data to 127.0.0.1:1066\n" +
                         "Sending the failsafe frame: axis2=1000, the other channels as last "
                         "sent\nExiting...\n");
}

// A unicast address that the system refuses (a prohibit route, a firewall) fails with the same
// code as a broadcast address, but needs no --broadcast, so nothing says it does.
TEST(Program, SaysBroadcastOnlyOfABroadcastAddress) {
  const char* prohibited = std::getenv("JOYSTICK_UDP_PROHIBITED");
  if (prohibited == nullptr) {
    GTEST_SKIP() << "runs only beside a route that refuses";
  }
  RunOptions options;
  options.arguments = {prohibited, "1000"};
  options.environment = onePad(3);
  const RunResult run = runProgram(options);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "Send failed: " + std::to_string(EACCES) +
                         "\nFailed to send UDP packet\nFailed to send UDP packet 2 more times "
                         "(Send failed: " +
                         std::to_string(EACCES) + ")\n");
}

// Never shorter than the period, and not a second period either; how close to it the pause
// ends is the benchmarks' to measure.
TEST(Program, PausesThePeriodBetweenDatagrams) {
  RunOptions options;
  options.arguments = {"127.20.0.5", "3"};
  options.environment = onePad(4);
  options.receiveOn = "127.20.0.5";
  const RunResult run = runProgram(options);
  EXPECT_EQ(run.out.substr(0, startLine("3").size()), startLine("3"));
  ASSERT_EQ(run.datagrams.size(), 4u);
  std::vector<std::chrono::nanoseconds> gaps;
  for (std::size_t i = 1; i < run.datagrams.size(); ++i) {
    gaps.push_back(run.datagrams[i].arrival - run.datagrams[i - 1].arrival);
    EXPECT_GE(gaps.back(), milliseconds(333));
  }
  std::sort(gaps.begin(), gaps.end());
  EXPECT_LT(gaps[gaps.size() / 2], milliseconds(2 * 333));
}

TEST(Program, OpensTheFirstOfTwoJoysticks) {
  RunOptions options;
  options.arguments = {"127.20.0.6", "1000"};
  options.environment = testPad(2, ";" + pad(2, 2, 0, "Other"));
  options.receiveOn = "127.20.0.6";
  const RunResult run = runProgram(options);
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("Found 2 joystick(s)\nOpened joystick: Pad\n"), std::string::npos)
      << run.out;
  ASSERT_FALSE(run.datagrams.empty());
  EXPECT_EQ(run.datagrams[0].bytes, wireBytes(kTestPadFrame));
}

TEST(Program, JoystickWithoutNameIsStillDescribed) {
  RunOptions options;
  options.arguments = {"127.20.0.7"};
  options.environment = onePad(0);
  options.environment.push_back("VJOY_NO_NAME=1");
  const RunResult run = runProgram(options);
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find(description("(no name)")), std::string::npos) << run.out;
}

// The frame of the other pad the reconnect cases plug in: two buttons, released.
const std::vector<std::uint16_t> kOtherFrame{1500, 1500, 1500, 1500, 1500, 1500, 1500, 1500,
                                             1000, 1000, 1500, 1500, 1500, 1500, 1500, 1500,
                                             1500, 1500, 1500, 1500, 1500, 1500, 1500, 1500};

struct ReconnectCase {
  const char* what;
  std::vector<std::string> options;      // before the address
  std::vector<std::string> environment;  // the pads, and when they come and go
  std::string out;                       // after the start line, less the progress lines
  std::string err;
  // The frames, in order, each for so many datagrams; the last for the rest until the signal.
  std::vector<std::pair<std::size_t, std::vector<std::uint16_t>>> frames;
  std::string waitsAtLast;  // when set, the run ends waiting so, after exactly those frames
};

class Reconnect : public ::testing::TestWithParam<ReconnectCase> {};

// With --reconnect the run never ends for want of a controller: it waits, then streams from the
// controller it would have taken at the start, and only a signal ends it.
TEST_P(Reconnect, WaitsAndStreamsFromTheControllerItWouldTake) {
  const ReconnectCase& c = GetParam();
  RunOptions options;
  options.arguments = c.options;
  options.arguments.insert(options.arguments.end(), {"--reconnect", "127.20.2.1", "200"});
  options.environment = c.environment;
  options.receiveOn = "127.20.2.1";
  options.signal = SIGTERM;
  std::size_t wanted = 0;
  for (const auto& run : c.frames) {
    wanted += run.first;
  }
  if (c.waitsAtLast.empty()) {
    options.signalAfterDatagrams = wanted + 3;
  } else {
    options.signalAfter = c.waitsAtLast;  // and no controller comes
  }
  const RunResult run = runProgram(options);
  EXPECT_EQ(run.terminatedBy, SIGTERM);
  EXPECT_EQ(withoutProgress(run.out), startLine("200") + c.out);
  EXPECT_EQ(run.err, c.err);
  std::size_t at = 0;
  for (const auto& [count, frame] : c.frames) {
    for (std::size_t i = 0; i < count && at < run.datagrams.size(); ++i, ++at) {
      EXPECT_EQ(run.datagrams[at].bytes, wireBytes(frame)) << "datagram " << at;
    }
  }
  for (; at < run.datagrams.size(); ++at) {
    EXPECT_EQ(run.datagrams[at].bytes, wireBytes(c.frames.back().second)) << "datagram " << at;
  }
  if (c.waitsAtLast.empty()) {
    EXPECT_GE(run.datagrams.size(), wanted);
  } else {
    EXPECT_EQ(run.datagrams.size(), wanted);
  }
}

const std::string kSending = "Sending data to 127.20.2.1:1066\n";
const std::string kWaiting = "Waiting for a joystick to be plugged in\n";
const std::string kTwoPads = ";" + pad(2, 2, 0, "Other");

std::vector<std::string> withEvents(std::vector<std::string> environment,
                                    const std::vector<std::string>& more) {
  environment.insert(environment.end(), more.begin(), more.end());
  return environment;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Reconnect,
    ::testing::Values(
        ReconnectCase{"NoneAtStart",
                      {},
                      withEvents(testPad(-1), {"VJOY_UNPLUGGED=0", "VJOY_EVENTS=3:plug:0"}),
                      kWaiting + description() + kSending,
                      "",
                      {{5, kTestPadFrame}},
                      ""},
        // The pass whose refresh finds the pad gone still sends; nothing while it is away. (The
        // first look for a controller is the first refresh.)
        ReconnectCase{"UnpluggedAndBack",
                      {},
                      withEvents(testPad(-1), {"VJOY_EVENTS=4:unplug:0,7:plug:0"}),
                      description() + kSending + kWaiting + description(),
                      "",
                      {{2, kTestPadFrame}, {1, kUnpluggedFrame}, {5, kTestPadFrame}},
                      ""},
        ReconnectCase{
            "OnlyTheNamedOne",
            {"--device", "pad"},
            withEvents(testPad(-1, kTwoPads), {"VJOY_UNPLUGGED=0", "VJOY_EVENTS=4:plug:0"}),
            "Waiting for a joystick that matches: pad\nFound 2 joystick(s)\n" +
                description().substr(description().find('\n') + 1) + kSending,
            "",
            {{5, kTestPadFrame}},
            ""},
        // Without --device the first of those left is the one.
        ReconnectCase{"TheOneInUseGoes",
                      {},
                      withEvents(testPad(-1, kTwoPads), {"VJOY_EVENTS=4:unplug:0"}),
                      "Found 2 joystick(s)\n" + description().substr(description().find('\n') + 1) +
                          kSending +
                          "Found 1 joystick(s)\nOpened joystick: Other\n"
                          "Axes: 2, Buttons: 2, Balls: 0, Hats: 0\n",
                      "",
                      {{2, kTestPadFrame}, {1, kUnpluggedFrame}, {5, kOtherFrame}},
                      ""},
        ReconnectCase{"TheNamedOneGoes",
                      {"--device", "pad"},
                      withEvents(testPad(-1, kTwoPads), {"VJOY_EVENTS=4:unplug:0"}),
                      "Found 2 joystick(s)\n" + description().substr(description().find('\n') + 1) +
                          kSending + "Waiting for a joystick that matches: pad\n",
                      "",
                      {{2, kTestPadFrame}, {1, kUnpluggedFrame}},
                      "Waiting for a joystick that matches"},
        // A controller without a gamepad mapping is passed over, said once.
        ReconnectCase{"GamepadsOnly",
                      {"--gamepad"},
                      withEvents(testPad(-1, ";" + pad(2, 2, 0, "Stick")),
                                 {"VJOY_GAMEPADS=0", "VJOY_UNPLUGGED=0", "VJOY_EVENTS=4:plug:0"}),
                      kWaiting + "Found 2 joystick(s)\n" +
                          description().substr(description().find('\n') + 1) + kSending,
                      "No gamepad mapping for: Stick\n",
                      {{5, kTestPadFrame}},
                      ""}),
    [](const auto& test) { return std::string(test.param.what); });

struct FailureCase {
  const char* what;
  std::vector<std::string> environment;
  std::string merged;  // after the start line
  std::string out;
  std::string err;
};

class OpenFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(OpenFailure, EndsWithStatusOneAfterItsLine) {
  RunOptions options;
  options.arguments = {"127.20.0.8"};
  options.environment = GetParam().environment;
  const RunResult separate = runProgram(options);
  EXPECT_EQ(separate.status, 1);
  EXPECT_EQ(separate.out, startLine("5") + GetParam().out);
  EXPECT_EQ(separate.err, GetParam().err);
  EXPECT_EQ(separate.sdlInits, 1);

  options.mergeStreams = true;
  const RunResult merged = runProgram(options);
  EXPECT_EQ(merged.status, 1);
  EXPECT_EQ(merged.out, startLine("5") + GetParam().merged);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, OpenFailure,
    ::testing::Values(
        FailureCase{"NoJoystick", {}, "No joysticks found\n", "", "No joysticks found\n"},
        FailureCase{"SdlDoesNotStart",
                    {"VJOY_FAIL=init", "VJOY_DEVICES=" + pad(2, 2, 0, "Pad")},
                    "SDL initialization failed: injected start-up failure\n",
                    "",
                    "SDL initialization failed: injected start-up failure\n"},
        FailureCase{"JoystickDoesNotOpen",
                    {"VJOY_FAIL=open", "VJOY_DEVICES=" + pad(2, 2, 0, "Pad")},
                    "Found 1 joystick(s)\nFailed to open joystick: injected open failure\n",
                    "Found 1 joystick(s)\n",
                    "Failed to open joystick: injected open failure\n"}),
    [](const auto& test) { return std::string(test.param.what); });

struct CallCase {
  const char* what;
  std::vector<std::string> arguments;
  const char* programPath;
  std::string out;
  std::string err;
};

class WrongCall : public ::testing::TestWithParam<CallCase> {};

// Ends before SDL is initialised, whatever the text.
TEST_P(WrongCall, EndsWithStatusOne) {
  RunOptions options;
  options.arguments = GetParam().arguments;
  options.programPath = GetParam().programPath;
  options.environment = onePad(1);
  const RunResult run = runProgram(options);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, GetParam().out);
  EXPECT_EQ(run.err, GetParam().err);
  EXPECT_EQ(run.sdlInits, 0);
  EXPECT_FALSE(run.timedOut);
}

INSTANTIATE_TEST_SUITE_P(
    Calls, WrongCall,
    ::testing::Values(
        CallCase{"ThreeArguments",
                 {"127.0.0.1", "5", "x"},
                 "joystick-udp",
                 "",
                 "Usage: joystick-udp" + kUsageTail},
        CallCase{"ManyArguments",
                 {"a", "b", "c", "d", "e", "f"},
                 "/usr/bin/j%s",
                 "",
                 "Usage: /usr/bin/j%s" + kUsageTail},
        CallCase{"EmptyArguments", {"", "", ""}, "", "", "Usage: " + kUsageTail},
        CallCase{"TextFrequency",
                 {"127.0.0.1", "abc"},
                 nullptr,
                 startLine("0"),
                 "Invalid frequency: abc\n"},
        CallCase{"ZeroFrequency",
                 {"127.0.0.1", " -0x"},
                 nullptr,
                 startLine("0"),
                 "Invalid frequency:  -0x\n"},
        CallCase{
            "EmptyFrequency", {"127.0.0.1", ""}, nullptr, startLine("0"), "Invalid frequency: \n"},
        // An option after the address reads as the plain command line reads it, and the program
        // says where options go.
        CallCase{"OptionAsFrequency",
                 {"127.0.0.1", "--on-change"},
                 nullptr,
                 startLine("0"),
                 "Invalid frequency: --on-change\nOptions come before the address: --on-change\n"},
        CallCase{"OptionAfterTheAddress",
                 {"127.0.0.1", "--port", "5501"},
                 "joystick-udp",
                 "",
                 "Usage: joystick-udp" + kUsageTail + "Options come before the address: --port\n"},
        // A word after --mavlink that is none of its messages is the address, as it reads.
        CallCase{"MisspeltMavlinkMessage",
                 {"--mavlink", "manaul", "127.0.0.1", "50"},
                 "joystick-udp",
                 "",
                 "Usage: joystick-udp" + kUsageTail +
                     "Option --mavlink takes only override or manual after it: manaul is read as "
                     "the address\n"},
        // With one plain argument after it the word is the address, the next the frequency: the
        // address is refused, and the same line says why.
        CallCase{"MavlinkWordAsTheAddress",
                 {"--mavlink", "bogus", "127.0.0.1"},
                 nullptr,
                 startLine("127"),
                 "Invalid address: bogus\nOption --mavlink takes only override or manual after "
                 "it: bogus is read as the address\n"}),
    [](const auto& test) { return std::string(test.param.what); });

// How the text is read is the command line's table; here once through the whole program.
TEST(Program, ShowsTheFrequencyAsParsed) {
  RunOptions options;
  options.arguments = {"127.20.0.9", "  +10Hz"};
  options.environment = onePad(0);
  const RunResult run = runProgram(options);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out.substr(0, startLine("10").size()), startLine("10"));
}

struct GrammarCase {
  const char* what;
  const char* executable;
  std::vector<std::string> arguments;
  int status;
  std::string out;  // what standard output starts with
  bool wholeOut;    // and nothing after it
  std::string err;
};

class OptionGrammar : public ::testing::TestWithParam<GrammarCase> {};

// The programs read their options alike. Help and version are answered before SDL starts: no
// joystick, nothing sent.
TEST_P(OptionGrammar, AnswersOrRefusesAlike) {
  const GrammarCase& c = GetParam();
  RunOptions options;
  options.executable = c.executable;
  options.arguments = c.arguments;
  options.environment = {"VJOY_FAIL=init"};
  const RunResult run = runProgram(options);
  EXPECT_EQ(run.status, c.status);
  EXPECT_EQ(run.out.rfind(c.out, 0), 0u) << run.out;
  if (c.wholeOut) {
    EXPECT_EQ(run.out, c.out);
  }
  EXPECT_EQ(run.err, c.err);
  EXPECT_EQ(run.sdlInits, 0);
}

const std::string kSenderHelp =
    "Usage: " JOYSTICK_UDP
    " [options] [address [frequency]]\n"
    "Sends the first game controller's axes and buttons, sampled [frequency] times a\n"
    "second (default 5), as 48-byte UDP datagrams to port 1066 of [address] (IPv4\n"
    "number text or a name, default 127.0.0.1).\n";
const std::string kMonitorHelp =
    "Usage: " JOYSTICK_UDP_MONITOR
    " [options] [address]\n"
    "Shows what arrives on UDP port 1066 of a local IPv4 address (default 127.0.0.1;\n";

const std::string kSenderService =
    "on Linux the package's joystick-udp.service runs the sender, with its arguments in "
    "/etc/default/joystick-udp\n";
const std::string kGuardService =
    "on Linux the package's joystick-udp-guard.service runs the guard, with its arguments in "
    "/etc/default/joystick-udp-guard\n";

INSTANTIATE_TEST_SUITE_P(
    Programs, OptionGrammar,
    ::testing::Values(
        GrammarCase{
            "SenderHelp", JOYSTICK_UDP, {"--help", "a", "b", "c"}, 0, kSenderHelp, false, ""},
        GrammarCase{
            "SenderShortHelp", JOYSTICK_UDP, {"--gamepad", "-h"}, 0, kSenderHelp, false, ""},
        GrammarCase{"SenderVersion",
                    JOYSTICK_UDP,
                    {"--version"},
                    0,
                    "joystick-udp " JOYSTICK_UDP_VERSION "\n",
                    true,
                    ""},
        GrammarCase{"SenderUnknown",
                    JOYSTICK_UDP,
                    {"--frobnicate", "127.0.0.1"},
                    1,
                    "",
                    true,
                    "Unknown option: --frobnicate\nUsage: " JOYSTICK_UDP
                    " [options] [address [frequency]]\n"},
        GrammarCase{"SenderNoValue",
                    JOYSTICK_UDP,
                    {"--device"},
                    1,
                    "",
                    true,
                    "Option --device needs a value\n"},
        GrammarCase{"SenderPort",
                    JOYSTICK_UDP,
                    {"--port", "65536", "127.0.0.1"},
                    1,
                    "",
                    true,
                    "Invalid port: 65536\n"},
        GrammarCase{"SenderChannels",
                    JOYSTICK_UDP,
                    {"--channels=12"},
                    1,
                    "",
                    true,
                    "Invalid channel count: 12 (8, 16 or 24)\n"},
        GrammarCase{
            "MonitorPort", JOYSTICK_UDP_MONITOR, {"--port=0"}, 1, "", true, "Invalid port: 0\n"},
        GrammarCase{"MonitorChannels",
                    JOYSTICK_UDP_MONITOR,
                    {"--channels", "eight"},
                    1,
                    "",
                    true,
                    "Invalid channel count: eight (8, 16 or 24)\n"},
        GrammarCase{"MonitorHelp", JOYSTICK_UDP_MONITOR, {"--help"}, 0, kMonitorHelp, false, ""},
        GrammarCase{"MonitorShortHelp",
                    JOYSTICK_UDP_MONITOR,
                    {"--gamepad", "-h", "a", "b"},
                    0,
                    kMonitorHelp,
                    false,
                    ""},
        GrammarCase{"MonitorVersion",
                    JOYSTICK_UDP_MONITOR,
                    {"--version"},
                    0,
                    "joystick-udp-monitor " JOYSTICK_UDP_VERSION "\n",
                    true,
                    ""},
        GrammarCase{"MonitorUnknown",
                    JOYSTICK_UDP_MONITOR,
                    {"--frobnicate"},
                    1,
                    "",
                    true,
                    "Unknown option: --frobnicate\nUsage: " JOYSTICK_UDP_MONITOR
                    " [options] [address]\n"},
        GrammarCase{"MonitorTwoAddresses",
                    JOYSTICK_UDP_MONITOR,
                    {"127.0.0.1", "127.0.0.2"},
                    1,
                    "",
                    true,
                    "Usage: " JOYSTICK_UDP_MONITOR " [options] [address]\n"},
        GrammarCase{"MonitorOptionAfterTheAddress",
                    JOYSTICK_UDP_MONITOR,
                    {"127.0.0.1", "--port", "5501"},
                    1,
                    "",
                    true,
                    "Usage: " JOYSTICK_UDP_MONITOR
                    " [options] [address]\nOptions come before the address: --port\n"},
        GrammarCase{"SenderEmptyValue",
                    JOYSTICK_UDP,
                    {"--port=", "127.0.0.1"},
                    1,
                    "",
                    true,
                    "Option --port needs a value\n"},
        // After a lone "--" an option's text is the address.
        GrammarCase{"MonitorEndOfOptions",
                    JOYSTICK_UDP_MONITOR,
                    {"--", "--help"},
                    1,
                    "",
                    true,
                    "Invalid address: --help\n"},
        GrammarCase{"InstallLogon",
                    JOYSTICK_UDP,
                    {"--install-logon", "127.20.45.1"},
                    1,
                    "",
                    true,
                    "Option --install-logon is for Windows: " + kSenderService},
        GrammarCase{"RemoveLogon",
                    JOYSTICK_UDP,
                    {"--remove-logon"},
                    1,
                    "",
                    true,
                    "Option --remove-logon is for Windows: " + kSenderService},
        GrammarCase{"NoWindow",
                    JOYSTICK_UDP,
                    {"--no-window", "--log", "/dev/null", "127.20.45.1"},
                    1,
                    "",
                    true,
                    "Option --no-window is for Windows: " + kSenderService},
        GrammarCase{"NoWindowWithoutLog",
                    JOYSTICK_UDP,
                    {"--no-window", "127.20.45.1"},
                    1,
                    "",
                    true,
                    "Option --no-window goes with --log, where its lines go\n"},
        GrammarCase{"InstallService",
                    JOYSTICK_UDP_GUARD,
                    {"--install-service", "127.20.45.1", "5501"},
                    1,
                    "",
                    true,
                    "Option --install-service is for Windows: " + kGuardService},
        GrammarCase{"RemoveService",
                    JOYSTICK_UDP_GUARD,
                    {"--remove-service"},
                    1,
                    "",
                    true,
                    "Option --remove-service is for Windows: " + kGuardService},
        GrammarCase{"Service",
                    JOYSTICK_UDP_GUARD,
                    {"--service", "127.20.45.1", "5501"},
                    1,
                    "",
                    true,
                    "Option --service is for Windows: " + kGuardService},
        GrammarCase{"SenderLog",
                    JOYSTICK_UDP,
                    {"--log", "/nonexistent/run.log", "127.20.45.1"},
                    1,
                    "",
                    true,
                    "Cannot write the log /nonexistent/run.log: No such file or directory\n"},
        GrammarCase{"GuardLog",
                    JOYSTICK_UDP_GUARD,
                    {"--log", "/nonexistent/run.log", "127.20.45.1", "5501"},
                    1,
                    "",
                    true,
                    "Cannot write the log /nonexistent/run.log: No such file or directory\n"},
        GrammarCase{"MonitorLog",
                    JOYSTICK_UDP_MONITOR,
                    {"--log", "/", "127.20.45.2"},
                    1,
                    "",
                    true,
                    "Cannot write the log /: Is a directory\n"},
        // Which of two values counts would be a guess; in either form.
        GrammarCase{"SenderTwice",
                    JOYSTICK_UDP,
                    {"--log", "/tmp/a.log", "--log=/tmp/b.log", "127.20.45.1"},
                    1,
                    "",
                    true,
                    "Option --log is given twice: it takes one value\n"},
        GrammarCase{"GuardTwice",
                    JOYSTICK_UDP_GUARD,
                    {"--timeout=300", "--timeout", "400", "127.20.45.1", "5501"},
                    1,
                    "",
                    true,
                    "Option --timeout is given twice: it takes one value\n"},
        GrammarCase{"MonitorTwice",
                    JOYSTICK_UDP_MONITOR,
                    {"--port", "1067", "--port", "1068"},
                    1,
                    "",
                    true,
                    "Option --port is given twice: it takes one value\n"},
        GrammarCase{"SenderFlagTwice",
                    JOYSTICK_UDP,
                    {"--reconnect", "--reconnect", "--help"},
                    0,
                    "Usage: ",
                    false,
                    ""}),
    [](const auto& test) { return std::string(test.param.what); });

// Two pads alike share a GUID; the index tells them apart. Nothing is sent.
TEST(Program, ListsEveryControllerAndSendsNothing) {
  RunOptions options;
  options.arguments = {"--list", "127.20.0.22"};
  options.environment = {"VJOY_DEVICES=" + pad(6, 16, 1, "Pad") + ";" + pad(6, 16, 1, "Pad") + ";" +
                             pad(2, 3, 0, "Stick"),
                         "VJOY_GAMEPAD=1"};
  options.receiveOn = "127.20.0.22";
  RunResult run = runProgram(options);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(run.datagrams.empty());
  const std::string guid = "[0-9a-f]{32}";
  EXPECT_TRUE(std::regex_match(
      run.out,
      std::regex("0: Pad \\| path - \\| guid (" + guid +
                 ") \\| axes 6, buttons 16, hats 1 \\| gamepad Pad\n"
                 "1: Pad \\| path - \\| guid \\1 \\| axes 6, buttons 16, hats 1 \\| gamepad Pad\n"
                 "2: Stick \\| path - \\| guid " +
                 guid + " \\| axes 2, buttons 3, hats 0 \\| gamepad Stick\n")))
      << run.out;
  options.environment = {};
  run = runProgram(options);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "No joysticks found\n");
}

// The options through the whole program: the chosen pad, read in the gamepad layout.
TEST(Program, ReadsTheChosenPadAsAGamepad) {
  RunOptions options;
  options.arguments = {"--device", "right", "--gamepad", "127.20.0.20", "1000"};
  options.environment = {
      "VJOY_DEVICES=" + pad(6, 16, 0, "Left Pad") + ";" + pad(6, 16, 0, "Right Pad"),
      "VJOY_GAMEPAD=1"};
  options.signal = SIGTERM;
  options.signalAfter = "Sending data to";
  RunResult run = runProgram(options);
  EXPECT_EQ(run.terminatedBy, SIGTERM);
  EXPECT_EQ(run.out.substr(0, run.out.find("Sending")),
            startLine("1000") +
                "Found 2 joystick(s)\nOpened joystick: Right Pad\n"
                "Axes: 6, Buttons: 16, Balls: 0, Hats: 0\n");

  options = RunOptions{};
  options.arguments = {"--gamepad", "127.20.0.21", "1000"};
  options.environment = {"VJOY_DEVICES=" + pad(6, 16, 0, "Left Pad"), "VJOY_GAMEPAD=1",
                         "VJOY_AXES=32767,-16384,0,0,32767,-32768", "VJOY_BUTTONS=0100000000000001",
                         "VJOY_PASSES=2"};
  options.receiveOn = "127.20.0.21";
  run = runProgram(options);
  EXPECT_EQ(run.status, 0);
  ASSERT_EQ(run.datagrams.size(), 2u);
  EXPECT_EQ(run.datagrams[0].bytes,
            wireBytes({1999, 1250, 1500, 1500, 1999, 1000, 1500, 1500, 1000, 2000, 1000, 1000,
                       1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 2000}));
}

// A pad that SDL has no mapping for becomes a gamepad through a mapping file for its GUID, which
// --list shows.
TEST(Program, LoadsGamepadMappingsFromAFile) {
  RunOptions options;
  options.arguments = {"--list"};
  options.environment = onePad(-1);
  const RunResult listed = runProgram(options);
  std::smatch guid;
  ASSERT_TRUE(std::regex_search(listed.out, guid, std::regex("guid ([0-9a-f]{32}) .* gamepad no")))
      << listed.out;
  // SDL looks a virtual pad's mapping up without the name's checksum (GUID digits 4 to 7), and
  // takes from a file only the lines for its own system.
  const std::string looked = guid[1].str().replace(4, 4, "0000");
  const TemporaryFile mappings("# a pad of the test's own\n" + looked +
                               ",Mapped Pad,a:b0,b:b1,leftx:a0,lefty:a1,righttrigger:a2,"
                               "platform:Linux,\n");

  options.arguments = {"--mappings", mappings.path(), "--gamepad", "127.20.0.23", "1000"};
  options.environment = onePad(2);
  options.receiveOn = "127.20.0.23";
  const RunResult run = runProgram(options);
  EXPECT_EQ(run.status, 0) << run.err;
  ASSERT_FALSE(run.datagrams.empty());
  // A pressed, B released, left stick X full negative and Y centred, right trigger full.
  EXPECT_EQ(run.datagrams[0].bytes,
            wireBytes({1000, 1500, 1500, 1500, 1500, 1999, 1500, 1500, 2000, 1000, 1500, 1500,
                       1500, 1500, 1500, 1500, 1500, 1500, 1500, 1500, 1500, 1500, 1500, 1500}));
}

struct MappingsCase {
  const char* what;
  enum { File, Missing, Folder } kind;
  std::string contents;  // of the file
  std::string reason;
};

class MappingsFailure : public ::testing::TestWithParam<MappingsCase> {};

// The line names the file and says what is wrong with it, in words; the run ends before a
// controller is opened.
TEST_P(MappingsFailure, NamesTheFileAndTheReason) {
  const MappingsCase& c = GetParam();
  const TemporaryFile file(c.contents);
  const std::string path = c.kind == MappingsCase::Folder    ? "."
                           : c.kind == MappingsCase::Missing ? file.path() + ".missing"
                                                             : file.path();
  RunOptions options;
  options.arguments = {"--mappings", path, "--gamepad", "127.20.0.24"};
  options.environment = onePad(-1);
  const RunResult run = runProgram(options);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, startLine("5"));
  EXPECT_EQ(run.err, "Failed to load gamepad mappings from " + path + ": " + c.reason + "\n");
}

const std::string kNoMapping = "holds no gamepad mapping for Linux";

INSTANTIATE_TEST_SUITE_P(
    Files, MappingsFailure,
    ::testing::Values(MappingsCase{"Missing", MappingsCase::Missing, "",
                                   "cannot open (" + std::string(std::strerror(ENOENT)) + ")"},
                      MappingsCase{"Folder", MappingsCase::Folder, "", "is a directory"},
                      MappingsCase{"Empty", MappingsCase::File, "", kNoMapping},
                      MappingsCase{"Prose", MappingsCase::File,
                                   "# joystick-udp\nSends a controller...\n", kNoMapping},
                      MappingsCase{"Bytes", MappingsCase::File,
                                   std::string("\x7f\0\xff\x01\xfe", 5) + "x,y", kNoMapping},
                      MappingsCase{"OtherSystem", MappingsCase::File,
                                   "03000000de280000ff11000001000000,Pad,a:b0,platform:Windows,\n",
                                   kNoMapping}),
    [](const auto& test) { return std::string(test.param.what); });

class StopSignal : public ::testing::TestWithParam<int> {};

// No handler of SDL's or the program's stands in the way of Ctrl+C or a service manager.
TEST_P(StopSignal, EndsTheProgramAtOnce) {
  RunOptions options;
  options.arguments = {"127.20.0.10"};
  options.environment = onePad(-1);
  options.signal = GetParam();
  options.signalAfter = "Sending data to";
  const RunResult run = runProgram(options);
  EXPECT_EQ(run.terminatedBy, GetParam());
  EXPECT_EQ(run.out.find("Exiting..."), std::string::npos);
}

// Also while it waits for a controller.
TEST_P(StopSignal, EndsTheProgramWhileItWaits) {
  RunOptions options;
  options.arguments = {"--reconnect", "127.20.0.10"};
  options.signal = GetParam();
  options.signalAfter = "Waiting for a joystick";
  const RunResult run = runProgram(options);
  EXPECT_EQ(run.terminatedBy, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Signals, StopSignal, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const auto& test) {
                           return std::string(test.param == SIGINT    ? "Interrupt"
                                              : test.param == SIGTERM ? "Terminate"
                                                                      : "HangUp");
                         });

class FullOutput : public ::testing::TestWithParam<const char*> {};

// Standard output is a pipe that nobody reads, full from the start: every line is dropped and
// the stream runs to the unplug. How fast it runs meanwhile is the benchmarks' to measure.
TEST_P(FullOutput, NeverStopsTheStream) {
  const std::string address = std::string("127.20.1.") + (GetParam()[0] == '5' ? "1" : "3");
  RunOptions options;
  options.arguments = {address, GetParam()};
  options.environment = onePad(2000);
  options.receiveOn = address.c_str();
  options.outFull = true;
  options.arrivalsOnly = true;
  const RunResult run = runProgram(options);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.arrivals.size(), 2000u);
  EXPECT_EQ(run.err, "");
}

INSTANTIATE_TEST_SUITE_P(Frequencies, FullOutput, ::testing::Values("5000", "1000"));

// Both streams on a terminal that nobody reads, and a line far longer than a terminal takes at
// once: the line waits, and the stream runs to the unplug.
TEST(Program, UnreadTerminalNeverStopsTheStream) {
  RunOptions options;
  options.arguments = {"127.20.1.4", "5000"};
  options.environment = {"VJOY_DEVICES=" + pad(3, 5, 1, std::string(100000, 'P')),
                         "VJOY_PASSES=2000"};
  options.receiveOn = "127.20.1.4";
  options.unreadTerminal = true;
  options.arrivalsOnly = true;
  const RunResult run = runProgram(options);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.arrivals.size(), 2000u);
}

// Standard error full from the start while every send fails: every error line is dropped and
// the run goes on to the unplug.
TEST(Program, FullErrorStreamNeverStopsTheRun) {
  RunOptions options;
  options.arguments = {"127.255.255.255", "5000"};
  options.environment = onePad(20000);
  options.errFull = true;
  const RunResult run = runProgram(options);
  EXPECT_FALSE(run.timedOut);
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("Sent 20000 packets\nExiting...\n"), std::string::npos) << run.out;
}

// As with "| head -n 3": the reader goes away, and the stream goes on until the unplug.
TEST(Program, OutputReaderThatWentAwayDoesNotEndTheStream) {
  RunOptions options;
  options.arguments = {"127.20.1.2", "2000"};
  options.environment = onePad(1000);
  options.receiveOn = "127.20.1.2";
  options.closeOutAfterLines = 3;
  options.arrivalsOnly = true;
  const RunResult run = runProgram(options);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.terminatedBy, 0);
  EXPECT_EQ(run.arrivals.size(), 1000u);
  EXPECT_EQ(run.out.substr(0, startLine("2000").size()), startLine("2000"));
}

// Settings from outside never reach the program under test: a run's own values win, and
// inherited virtual-joystick settings and preloads are dropped.
TEST(ProgramRunner, GivesTheChildTheTestsSettingsOnly) {
  setenv("VJOY_PASSES", "7", 1);
  setenv("LD_PRELOAD", "/nonexistent.so", 1);
  setenv("ASAN_OPTIONS", "outside=1", 1);
  setenv("JOYSTICK_UDP_RUNNER_TEST", "kept", 1);
  const std::vector<std::string> environment =
      childEnvironment({"ASAN_OPTIONS=inside=1", "VJOY_AXES=1"});
  unsetenv("VJOY_PASSES");
  unsetenv("LD_PRELOAD");
  unsetenv("ASAN_OPTIONS");
  unsetenv("JOYSTICK_UDP_RUNNER_TEST");
  auto has = [&](const std::string& prefix) {
    return std::count_if(environment.begin(), environment.end(),
                         [&](const std::string& entry) { return entry.rfind(prefix, 0) == 0; });
  };
  EXPECT_EQ(has("VJOY_PASSES="), 0);
  EXPECT_EQ(has("LD_PRELOAD="), 0);
  EXPECT_EQ(has("ASAN_OPTIONS="), 1);
  EXPECT_EQ(has("ASAN_OPTIONS=inside=1"), 1);
  EXPECT_EQ(has("VJOY_AXES=1"), 1);
  EXPECT_EQ(has("JOYSTICK_UDP_RUNNER_TEST=kept"), 1);
}

// Every line goes to the log too, each with its local time, appended to what it held after a line
// that says the run started.
TEST(Program, WritesEveryLineToItsLog) {
  const TemporaryFile log("held before\n");
  RunOptions options;
  options.arguments = {"--log", log.path(), "127.20.45.3", "1000"};
  options.environment = testPad(5);
  options.receiveOn = "127.20.45.3";
  const RunResult run = runProgram(options);
  EXPECT_EQ(run.status, 0) << run.err;
  std::vector<std::string> logged = linesOf(log.contents());
  ASSERT_EQ(logged.size(), linesOf(run.out).size() + 2) << log.contents();
  EXPECT_EQ(logged.front(), "held before");
  const std::regex stamped(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} )");
  for (std::size_t i = 1; i < logged.size(); ++i) {
    std::smatch time;
    ASSERT_TRUE(std::regex_search(logged[i], time, stamped) && time.position(0) == 0) << logged[i];
    EXPECT_EQ(logged[i].substr(24),
              i == 1 ? "Started joystick-udp " JOYSTICK_UDP_VERSION : linesOf(run.out)[i - 2]);
  }
}

}  // namespace
