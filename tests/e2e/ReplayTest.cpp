// Recordings through the built programs: a session recorded at the controller, replayed, and
// recorded again at the receiver; files that cannot be replayed; a long replay; a full disk.

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/ProgramRunner.h"
#include "e2e/RecordingLines.h"
#include "e2e/SenderLines.h"
#include "support/Lines.h"
#include "support/TemporaryFile.h"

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
  EXPECT_EQ(run.out, startLine("1000"));
  std::string err = c.err;
  err.replace(err.find("<file>"), 6, path);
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
