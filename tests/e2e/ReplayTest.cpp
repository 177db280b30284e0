// Recordings through the built programs: a session recorded at the controller, replayed, and
// recorded again at the receiver; files that cannot be replayed; a long replay; a full disk.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/ProgramRunner.h"
#include "e2e/RecordingLines.h"
#include "e2e/SenderLines.h"
#include "frame/ChannelNames.h"
#include "support/Lines.h"
#include "support/TemporaryFile.h"

using namespace joystick_udp;

namespace {

std::vector<std::string> withoutRepeats(const std::vector<std::string>& frames) {
  std::vector<std::string> runs;
  for (const std::string& frame : frames) {
    if (runs.empty() || runs.back() != frame) {
      runs.push_back(frame);
    }
  }
  return runs;
}

// A session at the controller (a stick that moves every pass, so each frame differs), recorded
// by the sender; that recording replayed to a monitor that records it again: the same frames in
// the same order, values exact. The replay goes out on change, so that each frame leaves once, as
// its time comes (the frames are 200 ms apart, far more than a look is ever late), and the floor's
// repeats are told apart as repeats.
TEST(Recording, GoesFromTheControllerToTheReceiverUnchanged) {
  const TemporaryFile atTheController;
  RunOptions options;
  options.arguments = {"--record", atTheController.path(), "127.20.8.1", "5"};
  options.environment = {"VJOY_DEVICES=" + pad(6, 12, 0, "Pad"), "VJOY_MOVE=1", "VJOY_PASSES=8"};
  options.receiveOn = "127.20.8.1";
  const RunResult recorded = runProgram(options);
  ASSERT_EQ(recorded.status, 0) << recorded.err;
  EXPECT_EQ(recorded.out.rfind(startLine("5") + "Recording to " + atTheController.path() + "\n", 0),
            0u)
      << recorded.out;
  const std::vector<std::string> sent = framesOf(atTheController.contents());
  ASSERT_EQ(sent.size(), 8u);
  ASSERT_EQ(withoutRepeats(sent), sent) << "the stick did not move every pass";

  const TemporaryFile atTheReceiver;
  BackgroundProcess monitor({JOYSTICK_UDP_MONITOR, "--record", atTheReceiver.path(), "127.20.8.2"},
                            BackgroundProcess::Output::Discarded);
  ASSERT_TRUE(monitor.waitUntilBound("127.20.8.2")) << monitor.stop(SIGKILL).err;
  options = RunOptions{};
  options.arguments = {"--replay", atTheController.path(), "--on-change", "127.20.8.2", "1"};
  const RunResult replayed = runProgram(options);
  EXPECT_EQ(replayed.status, 0) << replayed.err;
  EXPECT_EQ(replayed.sdlInits, 0);
  sendRaw("127.20.8.2", {});  // after the replay's frames, which the monitor takes first
  const BackgroundProcess::Ended ended = monitor.stop(SIGTERM);
  EXPECT_EQ(ended.status, 0);
  EXPECT_EQ(ended.err, "");
  EXPECT_EQ(withoutRepeats(framesOf(atTheReceiver.contents())), sent);
}

// A recording in words: each frame's time in milliseconds (as the file writes it) and the first
// channel's value, the rest at rest; 8 channels a frame, or 24 where a button changes.
struct Line {
  std::string time;
  std::uint16_t axis0;
  bool button0 = false;  // pressed: a frame of 24 channels
};

std::string fileOf(const std::vector<Line>& lines, int channels) {
  std::string contents = "time_ms";
  for (int channel = 0; channel < channels; ++channel) {
    contents += "," + channelName(channel);
  }
  contents += "\n";
  for (const Line& line : lines) {
    contents += line.time + "," + std::to_string(line.axis0);
    for (int channel = 1; channel < channels; ++channel) {
      contents += channel == 8 ? (line.button0 ? ",2000" : ",1000") : ",1500";
    }
    contents += "\n";
  }
  return contents;
}

// The datagram a line of a file of so many channels makes, of so many channels: those the file
// does not carry at rest.
std::vector<unsigned char> datagramOf(const Line& line, int fileChannels, std::size_t channels) {
  std::vector<std::uint16_t> values(kFrameChannels, kChannelNeutral);
  values[0] = line.axis0;
  if (fileChannels > 8) {
    values[8] = line.button0 ? 2000 : 1000;
  }
  values.resize(channels);
  return wireBytes(values);
}

// Ten frames 20 ms apart, each of its own; what a sender at 50 Hz records.
std::vector<Line> tenFrames() {
  std::vector<Line> lines;
  for (int i = 0; i < 10; ++i) {
    lines.push_back({std::to_string(20 * i), static_cast<std::uint16_t>(1000 + 10 * i)});
  }
  return lines;
}

struct ExactCase {
  const char* what;
  std::vector<Line> lines;
  int channels;                      // of the file
  std::vector<std::string> options;  // before the file's own
  std::string frequency;
  std::vector<std::size_t> sent;      // the lines, by number, each datagram gives, in order
  std::size_t datagramChannels = 24;  // in each datagram
  bool loop = false;  // sent repeats for ever; stopped after two and a half rounds of it
};

class Replayed : public ::testing::TestWithParam<ExactCase> {};

// The datagrams a replay sends are a function of the file and the options alone: compared byte
// for byte, in order, with what the rules give (each frame once at its time; at a fixed rate the
// last frame again only where a gap exceeds one and a half periods; on change only what changes,
// with the period as the floor; a loop's rounds end to end, each at least a period long).
TEST_P(Replayed, SendsExactlyTheRecording) {
  const ExactCase& c = GetParam();
  const TemporaryFile file(fileOf(c.lines, c.channels));
  RunOptions options;
  options.arguments = {"--replay", file.path()};
  options.arguments.insert(options.arguments.end(), c.options.begin(), c.options.end());
  options.arguments.insert(options.arguments.end(), {"127.20.8.7", c.frequency});
  options.receiveOn = "127.20.8.7";
  const std::size_t wanted = c.loop ? c.sent.size() * 5 / 2 : c.sent.size();
  if (c.loop) {
    options.signal = SIGTERM;
    options.signalAfterDatagrams = wanted;
  }
  const RunResult run = runProgram(options);
  EXPECT_EQ(run.status, c.loop ? -1 : 0) << run.err;
  ASSERT_GE(run.datagrams.size(), wanted);
  // Stopped, a loop sends on as it would have until the stop reaches it.
  const std::size_t compared = c.loop ? run.datagrams.size() : wanted;
  ASSERT_EQ(run.datagrams.size(), compared);
  for (std::size_t i = 0; i < compared; ++i) {
    const std::size_t line = c.sent[i % c.sent.size()];
    EXPECT_EQ(run.datagrams[i].bytes, datagramOf(c.lines[line], c.channels, c.datagramChannels))
        << "datagram " << i << ", of line " << line;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, Replayed,
    ::testing::Values(
        // At the rate it was made, at half of it and at twice it.
        ExactCase{"AtTheFilesRate", tenFrames(), 8, {}, "50", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        ExactCase{"AtHalfItsRate", tenFrames(), 8, {}, "25", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        ExactCase{"AtTwiceItsRate",
                  tenFrames(),
                  8,
                  {},
                  "100",
                  {0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9}},
        ExactCase{"OnChange", tenFrames(), 8, {"--on-change"}, "5", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        ExactCase{
            "InALoop", tenFrames(), 8, {"--loop"}, "50", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 24, true},
        ExactCase{"OfEightChannelsFromTwentyFour",
                  {{"0", 1000}, {"20", 1100, true}, {"40", 1200}},
                  24,
                  {"--channels", "8"},
                  "50",
                  {0, 1, 2},
                  8},
        // Equal times go out back to back, in file order; changes within a millisecond each once.
        ExactCase{"EqualTimes",
                  {{"0", 1000}, {"20", 1100}, {"20", 1200}, {"40", 1300}},
                  8,
                  {},
                  "50",
                  {0, 1, 2, 3}},
        ExactCase{"ChangesWithinAMillisecond",
                  {{"0", 1000}, {"0.3", 1100}, {"0.6", 1200}, {"20", 1300}},
                  8,
                  {"--on-change"},
                  "5",
                  {0, 1, 2, 3}},
        // A gap of five periods: the last frame again at each period before the next, as a live
        // sender's would be, at a fixed rate and on change alike.
        ExactCase{"ALongGap", {{"0", 1000}, {"100", 2000}}, 8, {}, "50", {0, 0, 0, 0, 0, 1}},
        ExactCase{"ALongGapOnChange",
                  {{"0", 1000}, {"100", 2000}},
                  8,
                  {"--on-change"},
                  "50",
                  {0, 0, 0, 0, 0, 1}},
        // On change, a frame that changes no channel that is sent is not sent.
        ExactCase{"OnChangeOfChannelsNotSent",
                  {{"0", 1000}, {"20", 1000, true}, {"40", 1000}},
                  24,
                  {"--on-change", "--channels", "8"},
                  "5",
                  {0},
                  8},
        // A round of a microsecond goes out once a period.
        ExactCase{"ALoopOfAMicrosecond",
                  {{"0", 1000}, {"0.001", 1100}},
                  8,
                  {"--loop"},
                  "50",
                  {0, 1, 0, 1, 0, 1},
                  24,
                  true}),
    [](const auto& test) { return std::string(test.param.what); });

// A file that grows while it is replayed is replayed as far as it was checked: what came after
// the check is never sent, so a replay is what its line said it would be.
TEST(Replay, EndsWhereTheCheckEnded) {
  const std::vector<Line> checked{{"0", 1000}, {"20", 1100}, {"40", 1200}};
  const TemporaryFile file(fileOf(checked, 8));
  RunOptions options;
  options.arguments = {"--replay", file.path(), "127.20.8.11", "50"};
  options.receiveOn = "127.20.8.11";
  options.signalAfterDatagrams = 1;
  options.atSignal = [&file] {
    std::ofstream(file.path(), std::ios::app) << "60,1300,1500,1500,1500,1500,1500,1500,1500\n"
                                                 "80,1400,1500,1500,1500,1500,1500,1500,1500\n";
  };
  const RunResult run = runProgram(options);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("3 frame(s) of 8 channels over 0.040 s"), std::string::npos) << run.out;
  ASSERT_EQ(run.datagrams.size(), checked.size());
  for (std::size_t i = 0; i < checked.size(); ++i) {
    EXPECT_EQ(run.datagrams[i].bytes, datagramOf(checked[i], 8, kFrameChannels)) << i;
  }
}

// Writes the text whole to a descriptor.
void writeAll(int fd, const std::string& text) {
  for (std::size_t at = 0; at < text.size();) {
    const ssize_t wrote = write(fd, text.data() + at, text.size() - at);
    if (wrote <= 0) {
      return;
    }
    at += static_cast<std::size_t>(wrote);
  }
}

const std::vector<Line> kComing{{"0", 1000}, {"100", 1100}, {"200", 1200}};

// The lines of a recording fed as a program would: the header and the first frame, and the rest
// once that frame has gone out, so that the program has waited with nothing to read.
void feedLate(int fd, FeedProgress& progress, const std::string& end = "") {
  const std::string whole = fileOf(kComing, 8);
  const std::size_t second = whole.find('\n', whole.find('\n') + 1) + 1;
  writeAll(fd, whole.substr(0, second));
  progress.waitForDatagrams(1);
  writeAll(fd, whole.substr(second) + end);
}

std::vector<std::vector<unsigned char>> comingDatagrams() {
  std::vector<std::vector<unsigned char>> all;
  for (const Line& line : kComing) {
    all.push_back(datagramOf(line, 8, kFrameChannels));
  }
  return all;
}

// A program as the controller: the recording on standard input, each line sent as it comes, on
// its time's schedule; the end of the input ends the replay.
TEST(Replay, TakesStandardInputAsItComes) {
  RunOptions options;
  options.arguments = {"--replay", "-", "--on-change", "127.20.8.8", "1"};
  options.receiveOn = "127.20.8.8";
  options.feed = [](int fd, FeedProgress& progress) { feedLate(fd, progress); };
  const RunResult run = runProgram(options);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "Replaying - as it comes\nSending data to 127.20.8.8:1066\n"
            "Exiting...\n");
  EXPECT_EQ(run.err, "");
  std::vector<std::vector<unsigned char>> got;
  for (const Datagram& datagram : run.datagrams) {
    got.push_back(datagram.bytes);
  }
  EXPECT_EQ(got, comingDatagrams());
}

// A line that is no frame ends the replay there, with its line and status 1, after what came
// before it went out.
TEST(Replay, EndsStandardInputAtABadLine) {
  RunOptions options;
  options.arguments = {"--replay", "-", "--on-change", "127.20.8.9", "1"};
  options.receiveOn = "127.20.8.9";
  options.feed = [](int fd, FeedProgress& progress) {
    feedLate(fd, progress, "300,1300,1500\n400,1400,1500\n");
  };
  const RunResult run = runProgram(options);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "Cannot replay -: line 5: 2 values, the header says 8\n");
  ASSERT_EQ(run.datagrams.size(), 3u);
  EXPECT_EQ(run.datagrams.back().bytes, comingDatagrams().back());
}

// A named FIFO is read the same way: its writer may come after the program, and its end ends the
// replay.
TEST(Replay, TakesAFifoAsItComes) {
  char folder[] = "/tmp/joystick-udp-fifo-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string fifo = std::string(folder) + "/controller";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
  RunOptions options;
  options.arguments = {"--replay", fifo, "--on-change", "127.20.8.10", "1"};
  options.receiveOn = "127.20.8.10";
  options.feed = [&fifo](int, FeedProgress& progress) {
    progress.waitForText("Replaying " + fifo + " as it comes");  // the program waits for a writer
    const int fd = open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
    feedLate(fd, progress);
    close(fd);
  };
  const RunResult run = runProgram(options);
  unlink(fifo.c_str());
  rmdir(folder);
  EXPECT_EQ(run.status, 0) << run.err;
  std::vector<std::vector<unsigned char>> got;
  for (const Datagram& datagram : run.datagrams) {
    got.push_back(datagram.bytes);
  }
  EXPECT_EQ(got, comingDatagrams());
}

// How a program that writes the recording as it goes may be late: where it starts, where it
// stalls and then writes at once what the stall held back.
struct LiveCase {
  const char* what;
  bool fifo;        // a named FIFO, which the writer opens when it starts; else standard input
  int lateStartMs;  // the writer starts so long after the program
  int stallAtLine;  // the writer stalls before this line; -1: never
  int stallMs = 0;
};

class FedLive : public ::testing::TestWithParam<LiveCase> {};

// Forty lines 20 ms apart, each a frame of its own, written at 50 a second, whatever lateness
// the row gives the writer: the receiver gets each frame once, in order, the last one again
// only while the input lags, and never two datagrams within a period of the one before the
// last (at most the rate, never a burst to catch up).
TEST_P(FedLive, NeverFloodsTheReceiver) {
  const LiveCase& c = GetParam();
  constexpr int kLines = 40;
  constexpr auto kPeriod = std::chrono::milliseconds(20);
  std::vector<Line> lines;
  for (int i = 0; i < kLines; ++i) {
    lines.push_back({std::to_string(20 * i), static_cast<std::uint16_t>(1000 + i)});
  }
  const std::string whole = fileOf(lines, 8);
  char folder[] = "/tmp/joystick-udp-fifo-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string fifo = std::string(folder) + "/controller";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
  RunOptions options;
  options.arguments = {"--replay", c.fifo ? fifo : "-", "127.20.8.11", "50"};
  options.receiveOn = "127.20.8.11";
  options.feed = [&](int input, FeedProgress& progress) {
    progress.waitForText("as it comes");
    // The writer keeps to its own clock, as a program that makes the lines does; what is tested
    // is what the receiver gets, whenever the lines really come.
    const auto start = std::chrono::steady_clock::now() + std::chrono::milliseconds(c.lateStartMs);
    std::this_thread::sleep_until(start);
    const int fd = c.fifo ? open(fifo.c_str(), O_WRONLY | O_CLOEXEC) : input;
    std::size_t at = whole.find('\n') + 1;
    writeAll(fd, whole.substr(0, at));  // the header
    for (int i = 0; i < kLines; ++i) {
      auto due = start + i * kPeriod;
      if (c.stallAtLine >= 0 && i >= c.stallAtLine) {
        due = std::max(due, start + c.stallAtLine * kPeriod + std::chrono::milliseconds(c.stallMs));
      }
      std::this_thread::sleep_until(due);
      const std::size_t end = whole.find('\n', at) + 1;
      writeAll(fd, whole.substr(at, end - at));
      at = end;
    }
    if (c.fifo) {
      close(fd);
    }
  };
  const RunResult run = runProgram(options);
  unlink(fifo.c_str());
  rmdir(folder);
  EXPECT_EQ(run.status, 0) << run.err;
  std::vector<std::vector<unsigned char>> runs;
  for (const Datagram& datagram : run.datagrams) {
    if (runs.empty() || runs.back() != datagram.bytes) {
      runs.push_back(datagram.bytes);
    }
  }
  std::vector<std::vector<unsigned char>> wanted;
  for (const Line& line : lines) {
    wanted.push_back(datagramOf(line, 8, kFrameChannels));
  }
  EXPECT_EQ(runs, wanted);
  for (std::size_t i = 2; i < run.datagrams.size(); ++i) {
    EXPECT_GE(run.datagrams[i].arrival - run.datagrams[i - 2].arrival, kPeriod)
        << "datagram " << i << " came sooner than the rate";
  }
}

INSTANTIATE_TEST_SUITE_P(Writers, FedLive,
                         ::testing::Values(LiveCase{"StartsLate", false, 500, -1},
                                           LiveCase{"StallsThenCatchesUp", false, 0, 10, 1000},
                                           LiveCase{"FifoOpenedLate", true, 1000, -1},
                                           LiveCase{"FifoStallsThenCatchesUp", true, 0, 5, 2000}),
                         [](const auto& test) { return std::string(test.param.what); });

// A line that ends in a lone CR is a whole line at once: its frame goes out before anything
// more is written.
TEST(Replay, TakesALineEndedByACarriageReturnAtOnce) {
  RunOptions options;
  options.arguments = {"--replay", "-", "--on-change", "127.20.8.12", "1"};
  options.receiveOn = "127.20.8.12";
  bool sentAtOnce = false;
  options.feed = [&sentAtOnce](int fd, FeedProgress& progress) {
    writeAll(fd,
             "time_ms,axis0,axis1,axis2,axis3,axis4,axis5,axis6,axis7\r"
             "0,1000,1500,1500,1500,1500,1500,1500,1500\r");
    sentAtOnce = progress.waitForDatagrams(1);
    writeAll(fd, "\n100,1100,1500,1500,1500,1500,1500,1500,1500\r\n");
  };
  const RunResult run = runProgram(options);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(sentAtOnce) << "the frame waited for the next line";
  EXPECT_EQ(bytesOf(run.datagrams), (std::vector<std::vector<unsigned char>>{
                                        datagramOf({"0", 1000}, 8, kFrameChannels),
                                        datagramOf({"100", 1100}, 8, kFrameChannels)}));
}

// A replay of standard input where there is none says so, and sends nothing.
TEST(Replay, SaysThatStandardInputIsClosed) {
  RunOptions options;
  options.arguments = {"--replay", "-", "127.20.8.13", "5"};
  options.receiveOn = "127.20.8.13";
  options.closeInput = true;
  const RunResult run = runProgram(options);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "Cannot replay -: standard input is closed\n");
  EXPECT_TRUE(run.datagrams.empty());
}

struct BadCase {
  const char* what;
  std::vector<std::string> options;  // {} stands for the file's path
  std::string contents;              // of the file; none for a file that is not there
  std::string err;                   // with <file> for its path
};

class BadRecording : public ::testing::TestWithParam<BadCase> {};

// A recording that cannot be replayed, or a file a recording would overwrite, ends the run with
// its line and status 1 before anything is sent, and before SDL starts.
TEST_P(BadRecording, EndsTheRunBeforeTheFirstDatagram) {
  const BadCase& c = GetParam();
  const TemporaryFile made(c.contents);
  const TemporaryFile missing;
  const std::string path = c.contents.empty() ? missing.path() : made.path();
  RunOptions options;
  for (const std::string& option : c.options) {
    options.arguments.push_back(option.empty() ? path : option);
  }
  options.arguments.insert(options.arguments.end(), {"127.20.8.3", "1000"});
  options.environment = testPad(3);
  options.receiveOn = "127.20.8.3";
  const RunResult run = runProgram(options);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, startLineFor(c.options, "1000"));
  std::string err = c.err;
  if (err.find("<file>") != std::string::npos) {
    err.replace(err.find("<file>"), 6, path);
  }
  EXPECT_EQ(run.err, err);
  EXPECT_TRUE(run.datagrams.empty());
  EXPECT_EQ(run.sdlInits, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Files, BadRecording,
    ::testing::Values(
        BadCase{"Missing",
                {"--replay", ""},
                "",
                "Cannot replay <file>: " + std::string(std::strerror(ENOENT)) + "\n"},
        BadCase{"ValueOutOfRange",
                {"--replay", ""},
                "time_ms,axis0,axis1,axis2,axis3,axis4,axis5,axis6,axis7\n"
                "0,1000,1500,1500,1500,1500,1500,1500,1500\n"
                "20,1000,1500,1500,1500,1500,2150,1500,1500\n",
                "Cannot replay <file>: line 3: channel 5 (axis5) is 2150, outside 1000..2000\n"},
        BadCase{"NoRegularFile",
                {"--replay", "/dev/zero"},
                "",
                "Cannot replay /dev/zero: is no regular file and no FIFO\n"},
        BadCase{"StandardInputInALoop",
                {"--replay", "-", "--loop"},
                "",
                "Cannot replay -: is read as it comes, and --loop cannot start it again\n"},
        BadCase{"RecordingOverAFile",
                {"--record", ""},
                "my notes\n",
                "Cannot record to <file>: it exists already\n"}),
    [](const auto& test) { return std::string(test.param.what); });

// A recording of any length is read as it is replayed: the memory a long one takes is that of a
// short one. (Its frames are a microsecond apart, so it plays in a fifth of a second.)
TEST(Recording, LongReplayTakesNoMoreMemory) {
  const auto fileOf = [](int frames) {
    std::string contents = "time_ms,axis0,axis1,axis2,axis3,axis4,axis5,axis6,axis7";
    for (int button = 0; button < 16; ++button) {
      contents += ",button" + std::to_string(button);
    }
    contents += "\n";
    for (int frame = 0; frame < frames; ++frame) {
      contents +=
          std::to_string(frame / 1000) + "." + std::to_string(1000 + frame % 1000).substr(1);
      for (int channel = 0; channel < 24; ++channel) {
        contents += "," + std::to_string(1000 + (frame + channel) % 1001);
      }
      contents += "\n";
    }
    return contents;
  };
  const auto peak = [](const TemporaryFile& file) {
    RunOptions options;
    options.arguments = {"--replay", file.path(), "127.20.8.4", "5000"};
    const RunResult run = runProgram(options);
    EXPECT_EQ(run.status, 0) << run.err;
    return run.maxResidentKiB;
  };
  const TemporaryFile small(fileOf(10));
  const TemporaryFile large(fileOf(200000));
  ASSERT_GT(large.contents().size(), 20u << 20);
  const long smallPeak = peak(small);
  const long largePeak = peak(large);
  EXPECT_LT(largePeak - smallPeak, 4 * 1024) << "KiB, of a file of 20 MiB";
}

// A disk that fills up (CTest gives the test a small one of its own) loses the recording's tail,
// said once with the reason, never a datagram: the monitor shows every one, and ends with
// status 1. What the file holds is whole lines, which replay.
TEST(Recording, FullDiskLosesTheTailNotTheStream) {
  const char* disk = std::getenv("JOYSTICK_UDP_SMALL_DISK");
  if (disk == nullptr) {
    GTEST_SKIP() << "runs only with a small disk of its own";
  }
  const std::string path = std::string(disk) + "/recording.csv";
  BackgroundProcess monitor({JOYSTICK_UDP_MONITOR, "--record", path, "127.20.8.5"});
  ASSERT_TRUE(monitor.waitUntilBound("127.20.8.5")) << monitor.stop(SIGKILL).err;
  RunOptions options;
  options.arguments = {"127.20.8.5", "5000"};
  options.environment = testPad(2000);
  ASSERT_EQ(runProgram(options).status, 0);
  EXPECT_TRUE(monitor.waitForLines(2000));
  const BackgroundProcess::Ended ended = monitor.stop(SIGTERM);
  EXPECT_EQ(ended.status, 1);
  EXPECT_EQ(linesOf(ended.out).size(), 2000u);
  EXPECT_EQ(ended.err,
            "Recording " + path + " cut short: " + std::string(std::strerror(ENOSPC)) + "\n");
  std::ifstream file(path, std::ios::binary);
  const std::string contents((std::istreambuf_iterator<char>(file)),
                             std::istreambuf_iterator<char>());
  ASSERT_FALSE(contents.empty());
  EXPECT_EQ(contents.back(), '\n');
  const std::vector<std::string> frames = framesOf(contents);
  EXPECT_GT(frames.size(), 0u);
  EXPECT_LT(frames.size(), 2000u);
  RunOptions replay;
  replay.arguments = {"--replay", path, "127.20.8.6", "5000"};
  const RunResult replayed = runProgram(replay);
  EXPECT_EQ(replayed.status, 0) << replayed.err;
}

}  // namespace
