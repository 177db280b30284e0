// How a run ends, through the built program, one row per end: what the receiver got last, what
// the recording holds (every frame that was sent, the last one included), the lines and the
// status.

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "e2e/ProgramRunner.h"
#include "e2e/RecordingLines.h"
#include "e2e/SenderLines.h"
#include "support/Lines.h"
#include "support/TemporaryFile.h"
#include "support/TestPad.h"

using namespace joystick_udp;

namespace {

using Bytes = std::vector<unsigned char>;

// A frame with some channels set.
Bytes with(std::vector<std::uint16_t> frame,
           const std::vector<std::pair<std::size_t, std::uint16_t>>& set) {
  for (const auto& [channel, value] : set) {
    frame[channel] = value;
  }
  return wireBytes(frame);
}

const std::string kAddress = "127.20.9.1";
const std::string kSending = "Sending data to " + kAddress + ":1066\n";
const std::string kWaiting = "Waiting for a joystick to be plugged in\n";
const std::string kFailsafe = "axis2=1000,button1=2000";
const std::string kFailsafeLine =
    "Sending the failsafe frame: " + kFailsafe + ", the other channels as last sent\n";
const Bytes kPad = wireBytes(kTestPadFrame);
const Bytes kPadFailsafe = with(kTestPadFrame, {{2, 1000}, {9, 2000}});
const std::string kSteps = RECORDINGS "/steps.csv";

using Check = std::function<void(const std::vector<Bytes>&)>;

// One way a run ends, and what is expected of it; made by ends() and the calls after it.
struct EndCase {
  const char* what;
  std::vector<std::string> options;  // before the address and the frequency
  std::vector<std::string> environment;
  std::string frequency;
  // How it is ended from outside: these signals, one right after another, once so many
  // datagrams have arrived, or once standard output shows the text; none: it ends itself.
  std::vector<int> signals = {};
  std::size_t afterDatagrams = 0;
  std::string afterText = "";
  std::vector<int> ignored = {};  // the signals its parent ignores
  int status = 0;                 // -1 when a signal ends it
  int terminatedBy = 0;
  std::string out = "";  // after the start line and "Recording to", less progress lines
  Check check = [](const std::vector<Bytes>&) {};
  std::chrono::milliseconds rate{0};  // the failsafe's while --reconnect waits, where it is sent

  EndCase& stoppedBy(std::vector<int> sent, std::size_t datagrams, std::string text = "") {
    signals = std::move(sent);
    afterDatagrams = datagrams;
    afterText = std::move(text);
    status = -1;
    terminatedBy = signals.back();
    return *this;
  }
  EndCase& endedBy(int signal) {
    terminatedBy = signal;
    return *this;
  }
  EndCase& ignoring(int signal) {
    ignored.push_back(signal);
    return *this;
  }
  EndCase& endingWith(int exitStatus) {
    status = exitStatus;
    terminatedBy = 0;
    return *this;
  }
  EndCase& saying(std::string lines) {
    out = std::move(lines);
    return *this;
  }
  EndCase& sending(Check checked) {
    check = std::move(checked);
    return *this;
  }
  EndCase& atTheRate(std::chrono::milliseconds period) {
    rate = period;
    return *this;
  }
};

EndCase ends(const char* what, std::vector<std::string> options,
             std::vector<std::string> environment, std::string frequency) {
  return EndCase{what, std::move(options), std::move(environment), std::move(frequency)};
}

class Ends : public ::testing::TestWithParam<EndCase> {};

TEST_P(Ends, SendTheLastFrameRecordItAndSayHowItEnded) {
  const EndCase& c = GetParam();
  const TemporaryFile recording;
  RunOptions options;
  options.arguments = {"--record", recording.path()};
  options.arguments.insert(options.arguments.end(), c.options.begin(), c.options.end());
  options.arguments.insert(options.arguments.end(), {kAddress, c.frequency});
  options.environment = c.environment;
  options.receiveOn = kAddress.c_str();
  options.ignoredSignals = c.ignored;
  if (!c.signals.empty()) {
    options.signal = c.signals.front();
    options.thenSignals.assign(c.signals.begin() + 1, c.signals.end());
    options.signalAfterDatagrams = c.afterDatagrams;
    options.signalAfter = c.afterText;
  }
  const RunResult run = runProgram(options);
  EXPECT_EQ(run.status, c.status);
  EXPECT_EQ(run.terminatedBy, c.terminatedBy);
  EXPECT_EQ(withoutProgress(run.out), startLineFor(c.options, c.frequency) + "Recording to " +
                                          recording.path() + "\n" + c.out);
  EXPECT_EQ(run.err, "");
  const std::vector<Bytes> sent = bytesOf(run.datagrams);
  ASSERT_FALSE(sent.empty());
  c.check(sent);
  if (c.rate.count() > 0) {
    // At the rate on a grid that a late wake-up never brings forward: any two with one between
    // them are more than a period apart. The first follows the unplug's pass at once, and the
    // last, the stop's, is on no grid.
    for (std::size_t i = 4; i + 1 < run.datagrams.size(); ++i) {
      EXPECT_GE(run.datagrams[i].arrival - run.datagrams[i - 2].arrival, c.rate)
          << "datagram " << i << " came sooner than the rate";
    }
  }
  // Every frame that went out is in the recording, in its order, the last one too.
  EXPECT_EQ(datagramsOf(recording.contents()), sent);
}

// The test pad, unplugged in the third refresh of SDL's state: the second pass, as the first
// refresh is the look that found the pad; --reconnect waits for it again.
std::vector<std::string> unpluggedInTheSecondPass() {
  std::vector<std::string> settings = testPad(-1);
  settings.push_back("VJOY_EVENTS=3:unplug:0");
  return settings;
}

// From the datagram at from on, every one is this frame; the pad's before it.
Check allFrom(std::size_t from, const Bytes& frame) {
  return [from, frame](const std::vector<Bytes>& sent) {
    ASSERT_GT(sent.size(), from);
    for (std::size_t i = 0; i < sent.size(); ++i) {
      EXPECT_EQ(sent[i], i < from ? kPad : frame) << "datagram " << i;
    }
  };
}

Check exactly(std::vector<Bytes> wanted) {
  return [wanted](const std::vector<Bytes>& sent) {
    ASSERT_EQ(sent.size(), wanted.size());
    for (std::size_t i = 0; i < sent.size(); ++i) {
      EXPECT_EQ(sent[i], wanted[i]) << "datagram " << i;
    }
  };
}

// The failsafe frame once, as the last, after the pad's.
Check failsafeOnceLast(const Bytes& failsafe) {
  return [failsafe](const std::vector<Bytes>& sent) {
    ASSERT_GE(sent.size(), 3u);
    EXPECT_EQ(std::count(sent.begin(), sent.end(), failsafe), 1);
    EXPECT_EQ(sent.back(), failsafe);
    EXPECT_EQ(sent[sent.size() - 2], kPad);
  };
}

// Streaming the test pad with a failsafe, stopped from outside by the signal: the failsafe frame,
// once, as the last, said, and then the end by the signal.
EndCase stopped(const char* what, int signal) {
  return ends(what, {"--failsafe", kFailsafe}, testPad(-1), "1000")
      .stoppedBy({signal}, 5)
      .saying(description() + kSending + kFailsafeLine)
      .sending(failsafeOnceLast(kPadFailsafe));
}

const std::vector<std::uint16_t> kLastStep{2000, 1500, 1500, 1500, 1500, 1500, 1500, 1999,
                                           1500, 1500, 1500, 1500, 1500, 1500, 1500, 1500,
                                           1500, 1500, 1500, 1500, 1500, 1500, 1500, 1500};

INSTANTIATE_TEST_SUITE_P(
    Rows, Ends,
    ::testing::Values(
        // Without --failsafe the last datagram is SDL's frame of the lost pad, as it always was.
        ends("UnpluggedWithoutFailsafe", {}, testPad(3), "1000")
            .saying(description() + kSending + "Exiting...\n")
            .sending(exactly({kPad, kPad, wireBytes(kUnpluggedFrame)})),
        // The failsafe frame goes out in place of SDL's frame of the lost pad, in the same pass,
        // over the last frame the pad gave.
        ends("UnpluggedWithFailsafe", {"--failsafe", kFailsafe}, testPad(3), "5")
            .saying(description() + kSending + kFailsafeLine + "Exiting...\n")
            .sending(exactly({kPad, kPad, kPadFailsafe})),
        // With --reconnect it goes out at once, then at the rate while the program waits, and
        // once more when it is stopped; it is said once.
        ends("UnpluggedWhileReconnecting", {"--reconnect", "--failsafe", kFailsafe},
             unpluggedInTheSecondPass(), "50")
            .stoppedBy({SIGTERM}, 8)
            .saying(description() + kSending + kFailsafeLine + kWaiting)
            .sending(allFrom(1, kPadFailsafe))
            .atTheRate(std::chrono::milliseconds(20)),
        ends("UnpluggedWhileReconnectingHolding", {"--reconnect", "--failsafe", "hold"},
             unpluggedInTheSecondPass(), "50")
            .stoppedBy({SIGTERM}, 8)
            .saying(description() + kSending + "Sending the last frame again while it waits\n" +
                    kWaiting)
            .sending(allFrom(0, kPad))
            .atTheRate(std::chrono::milliseconds(20)),
        ends("UnpluggedWhileReconnectingQuiet", {"--reconnect"}, unpluggedInTheSecondPass(), "50")
            .stoppedBy({SIGTERM}, 0, kWaiting)
            .saying(description() + kSending + kWaiting)
            .sending(exactly({kPad, wireBytes(kUnpluggedFrame)})),
        // A replay's end is an unplug: the last frame of the file, then the failsafe frame.
        ends("ReplayEnded", {"--replay", kSteps, "--failsafe", "axis7=1000"}, {}, "50")
            .saying("Replaying " + kSteps + ": 3 frame(s) of 8 channels over 0.400 s\n" + kSending +
                    "Sending the failsafe frame: axis7=1000, the other channels as last sent\n"
                    "Exiting...\n")
            .sending([](const std::vector<Bytes>& sent) {
              ASSERT_GE(sent.size(), 2u);
              EXPECT_EQ(sent[sent.size() - 2], wireBytes(kLastStep));
              EXPECT_EQ(sent.back(), with(kLastStep, {{7, 1000}}));
            }),
        // Stops from outside, each ended by its own signal.
        stopped("Interrupted", SIGINT), stopped("Terminated", SIGTERM), stopped("HungUp", SIGHUP),
        stopped("Quit", SIGQUIT),
        // Without --failsafe a stop sends nothing more; the recording still holds every frame.
        ends("TerminatedWithoutFailsafe", {}, testPad(-1), "1000")
            .stoppedBy({SIGTERM}, 5)
            .saying(description() + kSending)
            .sending(allFrom(0, kPad)),
        // The first stop counts: one failsafe frame, and the end by the first signal.
        ends("TwoStops", {"--failsafe", kFailsafe}, testPad(-1), "50")
            .stoppedBy({SIGINT, SIGTERM}, 3)
            .endedBy(SIGINT)
            .saying(description() + kSending + kFailsafeLine)
            .sending(failsafeOnceLast(kPadFailsafe)),
        // What the parent set to be ignored stays ignored (nohup): the hang-up changes nothing,
        // and the stop that follows it ends the run.
        ends("HangUpIgnored", {"--failsafe", kFailsafe}, testPad(-1), "50")
            .stoppedBy({SIGHUP, SIGTERM}, 3)
            .ignoring(SIGHUP)
            .saying(description() + kSending + kFailsafeLine)
            .sending(failsafeOnceLast(kPadFailsafe)),
        // A stop once the unplug has ended the run changes nothing: no second failsafe frame, and
        // the status of the unplug.
        ends("StoppedAfterTheUnplug", {"--failsafe", kFailsafe}, testPad(3), "50")
            .stoppedBy({SIGINT}, 3)
            .endingWith(0)
            .saying(description() + kSending + kFailsafeLine + "Exiting...\n")
            .sending(exactly({kPad, kPad, kPadFailsafe}))),
    [](const auto& test) { return std::string(test.param.what); });

// A replay that finds a fault as it plays (the file changed under --loop) ends with the
// failsafe frame, the fault said, and status 1.
TEST(Ends, ReplayFaultEndsWithStatusOne) {
  const std::string header = "time_ms,axis0,axis1,axis2,axis3,axis4,axis5,axis6,axis7\n";
  const TemporaryFile file(header + "0,1000,1500,1500,1500,1500,1500,1500,1500\n" +
                           "1000,1100,1500,1500,1500,1500,1500,1500,1500\n");
  const TemporaryFile recording;
  RunOptions options;
  options.arguments = {"--record",   recording.path(), "--replay", file.path(), "--loop",
                       "--failsafe", "axis7=1000",     kAddress,   "50"};
  options.receiveOn = kAddress.c_str();
  options.signalAfterDatagrams = 2;
  options.atSignal = [&file, &header] {
    std::ofstream(file.path(), std::ios::trunc)
        << header << "0,1000,1500,1500,1500,1500,1500,1500,1500\nbroken\n";
  };
  const RunResult run = runProgram(options);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "Cannot replay " + file.path() + ": line 3: 0 values, the header says 8\n");
  EXPECT_EQ(withoutProgress(run.out),
            "Recording to " + recording.path() + "\n" + "Replaying " + file.path() +
                " in a loop: 2 frame(s) of 8 channels over 1.000 s\n" + kSending +
                "Sending the failsafe frame: axis7=1000, the other channels as last sent\n");
  const std::vector<Bytes> sent = bytesOf(run.datagrams);
  ASSERT_GE(sent.size(), 3u);
  // Over the last frame sent: the changed file's first, which is whole; the fault is in the line
  // after it.
  std::vector<std::uint16_t> last(kFrameChannels, kChannelNeutral);
  last[0] = 1000;
  EXPECT_EQ(sent.back(), with(last, {{7, 1000}}));
  EXPECT_EQ(datagramsOf(recording.contents()), sent);
}

struct StartCase {
  const char* what;
  std::vector<std::string> arguments;  // after --record and its file
  std::vector<std::string> environment;
  std::string err;
};

class FailedStart : public ::testing::TestWithParam<StartCase> {};

// A run that never started leaves no recording behind: the next try may use the same name.
TEST_P(FailedStart, LeavesNoRecording) {
  const StartCase& c = GetParam();
  const TemporaryFile recording;
  RunOptions options;
  options.arguments = {"--record", recording.path()};
  options.arguments.insert(options.arguments.end(), c.arguments.begin(), c.arguments.end());
  options.environment = c.environment;
  const RunResult run = runProgram(options);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, c.err);
  EXPECT_FALSE(std::ifstream(recording.path()).good()) << "the recording is still there";
}

INSTANTIATE_TEST_SUITE_P(
    Starts, FailedStart,
    ::testing::Values(StartCase{"NoController", {kAddress}, {}, "No joysticks found\n"},
                      StartCase{"BadReplay",
                                {"--replay", RECORDINGS "/no-such-file.csv", kAddress},
                                {},
                                "Cannot replay " RECORDINGS
                                "/no-such-file.csv: No such file or directory\n"}),
    [](const auto& test) { return std::string(test.param.what); });

// A recording of so many frames, one a millisecond apart.
std::string longRecording(int frames) {
  std::string text = "time_ms,axis0,axis1,axis2,axis3,axis4,axis5,axis6,axis7\n";
  for (int i = 0; i < frames; ++i) {
    text += std::to_string(i) + ",1000,1500,1999,1500,1500,1500,1500,1500\n";
  }
  return text;
}

struct RateCase {
  const char* what;
  std::vector<std::string> options;  // before --failsafe and the address
  std::string frequency;
  bool replay = false;  // of longRecording()'s file
};

class StopAtAnyRate : public ::testing::TestWithParam<RateCase> {};

// A stop ends a run at any rate, back to back too, with its output in a file (no console thread
// to take the signal): by the signal, soon after it, with the failsafe frame once and last.
TEST_P(StopAtAnyRate, EndsTheRunWithTheFailsafeFrameLast) {
  const RateCase& c = GetParam();
  const TemporaryFile output;
  const TemporaryFile recording(longRecording(c.replay ? 100000 : 0));
  RunOptions options;
  options.arguments = c.options;
  if (c.replay) {
    options.arguments.insert(options.arguments.begin(), {"--replay", recording.path()});
  }
  options.arguments.insert(options.arguments.end(),
                           {"--failsafe", "axis2=1000", kAddress, c.frequency});
  options.environment = testPad(-1);
  options.receiveOn = kAddress.c_str();
  options.outToFile = output.path();
  options.mergeStreams = true;
  options.signal = SIGTERM;
  options.signalAfterDatagrams = 3;
  const RunResult run = runProgram(options);
  EXPECT_EQ(run.terminatedBy, SIGTERM);
  EXPECT_FALSE(run.timedOut);
  // The failsafe frame, over the frame before it, once: no frame sent has axis2 at 1000.
  const std::vector<Bytes> sent = bytesOf(run.datagrams);
  ASSERT_GE(sent.size(), 4u);
  Bytes failsafe = sent[sent.size() - 2];
  failsafe[4] = 1000 & 0xFF;
  failsafe[5] = 1000 >> 8;
  EXPECT_EQ(sent.back(), failsafe);
  EXPECT_EQ(std::count(sent.begin(), sent.end(), failsafe), 1);
  EXPECT_NE(output.contents().find("Sending the failsafe frame: axis2=1000, the other channels as "
                                   "last sent\n"),
            std::string::npos)
      << output.contents();
}

INSTANTIATE_TEST_SUITE_P(
    Rates, StopAtAnyRate,
    ::testing::Values(RateCase{"BackToBack", {}, "2000"}, RateCase{"Negative", {}, "-5"},
                      RateCase{"AThousand", {}, "1000"}, RateCase{"One", {}, "1"},
                      RateCase{"OnChange", {"--on-change"}, "5"},
                      RateCase{"OnChangeBackToBack", {"--on-change"}, "2000"},
                      RateCase{"Replay", {}, "50", true},
                      RateCase{"ReplayBackToBack", {}, "2000", true},
                      RateCase{"Loop", {"--replay", kSteps, "--loop"}, "50"},
                      RateCase{"LoopBackToBack", {"--replay", kSteps, "--loop"}, "-1"}),
    [](const auto& test) { return std::string(test.param.what); });

}  // namespace
