// --log through the built programs: a log that cannot be written at the start ends the program at
// once, and one that stops taking lines (a FIFO whose reader stopped, a full disk) holds up no
// frame, no failsafe frame and no stop; its lines stay whole, and those it could not take are
// counted in it.

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "e2e/ProgramRunner.h"
#include "support/Lines.h"
#include "support/TestPad.h"

using namespace joystick_udp;

namespace {

using std::chrono::milliseconds;

// A FIFO in a folder of its own, removed with it.
class Fifo {
 public:
  Fifo() {
    char folder[] = "/tmp/joystick-udp-log-XXXXXX";
    folder_ = mkdtemp(folder) != nullptr ? folder : "";
    path_ = folder_ + "/log";
    EXPECT_EQ(mkfifo(path_.c_str(), 0600), 0);
  }
  ~Fifo() {
    if (reader_ >= 0) {
      close(reader_);
    }
    if (writer_ >= 0) {
      close(writer_);
    }
    unlink(path_.c_str());
    rmdir(folder_.c_str());
  }
  Fifo(const Fifo&) = delete;
  Fifo& operator=(const Fifo&) = delete;

  const std::string& path() const { return path_; }

  // A reader that never reads, and the FIFO full of whole lines of its own, as a reader that
  // stopped leaves it.
  void fillUp() {
    reader_ = open(path_.c_str(), O_RDONLY | O_NONBLOCK);
    writer_ = open(path_.c_str(), O_WRONLY | O_NONBLOCK);
    const std::string line(63, 'x');
    while (write(writer_, (line + "\n").data(), line.size() + 1) > 0) {
    }
    close(writer_);
    writer_ = -1;
  }

  // What it holds now, read without waiting; the filler left out.
  std::string drain() {
    std::string got;
    char buffer[4096];
    for (ssize_t read = ::read(reader_, buffer, sizeof buffer); read > 0;
         read = ::read(reader_, buffer, sizeof buffer)) {
      got.append(buffer, static_cast<std::size_t>(read));
    }
    std::string kept;
    for (const std::string& line : linesOf(got)) {
      if (line != std::string(63, 'x')) {
        kept += line + "\n";
      }
    }
    return kept;
  }

 private:
  std::string folder_;
  std::string path_;
  int reader_ = -1;
  int writer_ = -1;
};

struct StartCase {
  const char* what;
  const char* program;
  bool fifo;  // a FIFO that no program reads, else /dev/full
  std::vector<std::string> rest;
  std::string reason;
};

class LogAtTheStart : public ::testing::TestWithParam<StartCase> {};

// Neither waits for the FIFO nor takes a file that refuses every line: status 1, the reason.
TEST_P(LogAtTheStart, EndsTheProgramWithTheReason) {
  const StartCase& c = GetParam();
  const Fifo fifo;
  const std::string path = c.fifo ? fifo.path() : "/dev/full";
  RunOptions options;
  options.executable = c.program;
  options.arguments = {"--log", path};
  options.arguments.insert(options.arguments.end(), c.rest.begin(), c.rest.end());
  options.environment = testPad(-1);
  const RunResult run = runProgram(options);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "Cannot write the log " + path + ": " + c.reason + "\n");
}

const std::string kNoReader = "it is a FIFO that no program reads";

INSTANTIATE_TEST_SUITE_P(
    Files, LogAtTheStart,
    ::testing::Values(
        StartCase{"SenderFifo", JOYSTICK_UDP, true, {"127.20.46.1"}, kNoReader},
        StartCase{"GuardFifo", JOYSTICK_UDP_GUARD, true, {"127.20.46.1", "5501"}, kNoReader},
        StartCase{"MonitorFifo", JOYSTICK_UDP_MONITOR, true, {"127.20.46.1"}, kNoReader},
        StartCase{"SenderDevFull", JOYSTICK_UDP, false, {"127.20.46.1"}, "No space left on device"},
        StartCase{"GuardDevFull",
                  JOYSTICK_UDP_GUARD,
                  false,
                  {"127.20.46.1", "5501"},
                  "No space left on device"}),
    [](const auto& test) { return std::string(test.param.what); });

// Every line whole: each starts with its time and holds no other line's.
void wholeLines(const std::string& log) {
  const std::regex time(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} )");
  for (const std::string& line : linesOf(log)) {
    const auto times =
        std::distance(std::sregex_iterator(line.begin(), line.end(), time), std::sregex_iterator());
    EXPECT_EQ(times, 1) << line;
    std::smatch first;
    EXPECT_TRUE(std::regex_search(line, first, time) && first.position(0) == 0) << line;
  }
  if (!log.empty()) {
    EXPECT_EQ(log.back(), '\n');
  }
}

// The datagrams come on, and the lines that were lost are said once the log takes lines again.
void untilDatagrams(UdpReceiver& receiver, std::size_t count, std::vector<Datagram>& got) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (got.size() < count && std::chrono::steady_clock::now() < deadline) {
    if (auto datagram = receiver.receive(milliseconds(50))) {
      got.push_back(std::move(*datagram));
    }
  }
}

// What still comes within a moment.
void receiveTheRest(UdpReceiver& receiver, std::vector<Datagram>& got) {
  for (auto datagram = receiver.receive(milliseconds(200)); datagram;
       datagram = receiver.receive(milliseconds(200))) {
    got.push_back(std::move(*datagram));
  }
}

const char kLeftOut[] = "Lines left out of this log, which could not take them: ";

// A reader that stopped reading: the sender's frames go on at their rate, its stop ends it at once
// with its failsafe frame last, and once the reader reads again the log says what it lost.
TEST(Log, WhoseReaderStoppedHoldsUpNoFrame) {
  Fifo fifo;
  fifo.fillUp();
  UdpReceiver receiver("127.20.46.2");
  ASSERT_TRUE(receiver.bound());
  BackgroundProcess sender(
      {JOYSTICK_UDP, "--failsafe", "axis2=1000", "--log", fifo.path(), "127.20.46.2", "1000"},
      BackgroundProcess::Output::Discarded, withVirtualJoysticks(testPad(-1)));
  std::vector<Datagram> got;
  untilDatagrams(receiver, 500, got);  // five progress lines the log could not take
  ASSERT_EQ(got.size(), 500u);
  std::string log = fifo.drain();
  untilDatagrams(receiver, 800, got);
  ASSERT_EQ(got.size(), 800u);
  const BackgroundProcess::Ended ended = sender.stop(SIGTERM);
  EXPECT_EQ(ended.terminatedBy, SIGTERM);
  EXPECT_LT(ended.afterSignal, std::chrono::seconds(1));
  receiveTheRest(receiver, got);
  std::vector<std::uint16_t> failsafe = kTestPadFrame;
  failsafe[2] = 1000;
  EXPECT_EQ(got.back().bytes, wireBytes(failsafe));
  log += fifo.drain();
  wholeLines(log);
  EXPECT_NE(log.find(kLeftOut), std::string::npos) << log;
  EXPECT_NE(log.find("Sent 700 packets"), std::string::npos) << log;
}

// The guard with a log whose reader stopped: the silence's failsafe frames go out, and the stop
// ends it at once.
TEST(Log, WhoseReaderStoppedHoldsUpNoFailsafe) {
  Fifo fifo;
  fifo.fillUp();
  UdpReceiver receiver("127.20.46.4", 5501);
  ASSERT_TRUE(receiver.bound());
  BackgroundProcess guard(
      {JOYSTICK_UDP_GUARD, "--listen", "127.20.46.3", "--timeout", "200", "--failsafe",
       "axis2=1000", "--log", fifo.path(), "127.20.46.4", "5501", "50"},
      BackgroundProcess::Output::Discarded);
  ASSERT_TRUE(guard.waitUntilBound("127.20.46.3"));
  const std::vector<unsigned char> frame = wireBytes(kTestPadFrame);
  std::vector<std::uint16_t> failsafe = kTestPadFrame;
  failsafe[2] = 1000;
  const std::vector<unsigned char> failsafeFrame = wireBytes(failsafe);
  // One sender, from one port.
  const int from = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(kDestinationPort);
  inet_pton(AF_INET, "127.20.46.3", &to.sin_addr);
  // Each frame goes once the one before it is through (the first, which shows no stream yet, once
  // a while has passed), so that they come as a stream's do, never a flood's.
  std::vector<Datagram> got;
  std::size_t forwarded = 0;
  for (int i = 0; i < 200 && forwarded < 20; ++i) {
    sendto(from, frame.data(), frame.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    const auto patience = std::chrono::steady_clock::now() + milliseconds(50);
    while (std::chrono::steady_clock::now() < patience) {
      if (auto datagram = receiver.receive(milliseconds(10))) {
        const bool through = datagram->bytes == frame;
        got.push_back(std::move(*datagram));
        if (through) {
          ++forwarded;
          break;
        }
      }
    }
  }
  close(from);
  ASSERT_GE(forwarded, 20u);
  // The sender falls silent: failsafe frames, each line about it lost.
  const auto failsafes = [&got, &failsafeFrame] {
    return std::count_if(got.begin(), got.end(),
                         [&failsafeFrame](const Datagram& d) { return d.bytes == failsafeFrame; });
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (failsafes() < 20 && std::chrono::steady_clock::now() < deadline) {
    if (auto datagram = receiver.receive(milliseconds(50))) {
      got.push_back(std::move(*datagram));
    }
  }
  ASSERT_GE(failsafes(), 20);
  std::string log = fifo.drain();
  const BackgroundProcess::Ended ended = guard.stop(SIGTERM);
  EXPECT_EQ(ended.terminatedBy, SIGTERM);
  EXPECT_LT(ended.afterSignal, std::chrono::seconds(1));
  receiveTheRest(receiver, got);
  EXPECT_EQ(got.back().bytes, failsafeFrame);
  log += fifo.drain();
  wholeLines(log);
}

// A disk that fills: the frames go on, a line the disk cut short is no start of the next, and
// once there is room again the log says what it lost. Runs where run-with-small-disk gives the
// test a disk of its own (JOYSTICK_UDP_SMALL_DISK).
TEST(Log, OnAFullDiskHoldsUpNoFrame) {
  const char* disk = std::getenv("JOYSTICK_UDP_SMALL_DISK");
  if (disk == nullptr) {
    GTEST_SKIP() << "runs only with a small disk of its own";
  }
  const std::string path = std::string(disk) + "/run.log";
  const std::string filler = std::string(disk) + "/filler";
  {
    // All but the room for the first line and a few more.
    std::ofstream fill(filler, std::ios::binary);
    fill << std::string(12 * 1024, 'x');
  }
  UdpReceiver receiver("127.20.46.5");
  ASSERT_TRUE(receiver.bound());
  BackgroundProcess sender({JOYSTICK_UDP, "--log", path, "127.20.46.5", "5000"},
                           BackgroundProcess::Output::Discarded, withVirtualJoysticks(testPad(-1)));
  std::vector<Datagram> got;
  untilDatagrams(receiver, 20000, got);
  ASSERT_EQ(got.size(), 20000u);
  std::remove(filler.c_str());
  untilDatagrams(receiver, 21000, got);
  ASSERT_EQ(got.size(), 21000u);
  const BackgroundProcess::Ended ended = sender.stop(SIGTERM);
  EXPECT_EQ(ended.terminatedBy, SIGTERM);
  std::ifstream file(path, std::ios::binary);
  const std::string log((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const std::vector<std::string> lines = linesOf(log);
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines.front().find("Started joystick-udp"), std::string::npos);
  // A line cut by the full disk stands alone; the rest are whole.
  const std::regex time(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} )");
  for (const std::string& line : lines) {
    EXPECT_EQ(
        std::distance(std::sregex_iterator(line.begin(), line.end(), time), std::sregex_iterator()),
        1)
        << line;
  }
  EXPECT_NE(log.find(kLeftOut), std::string::npos) << log;
}

}  // namespace
