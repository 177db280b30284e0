// joystick-udp-monitor end to end, in its line-per-datagram form: against the real program on
// loopback, and against hostile datagrams from a test socket.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/ProgramRunner.h"
#include "support/Lines.h"
#include "support/TemporaryFile.h"
#include "support/TestPad.h"
#include "wire/FrameCodec.h"

using namespace joystick_udp;

namespace {

const std::string kStamp = R"(^\d+\.\d{3} 127\.0\.0\.1:\d+ )";

TEST(Monitor, ShowsEveryFrameTheProgramSends) {
  // The address in a short form the sender takes too.
  BackgroundProcess monitor({JOYSTICK_UDP_MONITOR, "127.80.1"});
  ASSERT_TRUE(monitor.waitUntilBound("127.80.0.1")) << monitor.stop(SIGKILL).err;
  RunOptions options;
  options.arguments = {"127.80.0.1", "1000"};
  options.environment = testPad(3);
  ASSERT_EQ(runProgram(options).status, 0);
  EXPECT_TRUE(monitor.waitForLines(3));
  const BackgroundProcess::Ended ended = monitor.stop(SIGTERM);
  EXPECT_EQ(ended.status, 0);
  EXPECT_EQ(ended.err, "");
  const std::vector<std::string> shown = linesOf(ended.out);
  ASSERT_EQ(shown.size(), 3u) << ended.out;
  std::string values;
  for (const std::uint16_t value : kTestPadFrame) {
    values += (values.empty() ? "" : " ") + std::to_string(value);
  }
  const std::regex frame(kStamp + values + "$");
  EXPECT_TRUE(std::regex_match(shown[0], frame)) << shown[0];
  EXPECT_TRUE(std::regex_match(shown[1], frame)) << shown[1];
  EXPECT_TRUE(std::regex_match(shown[2], std::regex(kStamp + R"((\d{4} ){23}\d{4}$)"))) << shown[2];
}

// On the port asked for, datagrams of the channels asked for are frames, and others malformed.
TEST(Monitor, ShowsFramesOfTheChannelsAskedFor) {
  BackgroundProcess monitor(
      {JOYSTICK_UDP_MONITOR, "--port", "5501", "--channels", "8", "127.80.0.5"});
  ASSERT_TRUE(monitor.waitUntilBound("127.80.0.5", 5501)) << monitor.stop(SIGKILL).err;
  RunOptions options;
  options.arguments = {"--channels", "8", "--port", "5501", "127.80.0.5", "1000"};
  options.environment = testPad(2);
  ASSERT_EQ(runProgram(options).status, 0);
  sendRaw("127.80.0.5", frameBytes(1000, 2000), 5501);
  EXPECT_TRUE(monitor.waitForLines(3));
  const BackgroundProcess::Ended ended = monitor.stop(SIGTERM);
  const std::vector<std::string> shown = linesOf(ended.out);
  ASSERT_EQ(shown.size(), 3u) << ended.out;
  EXPECT_TRUE(std::regex_match(shown[0], std::regex(kStamp + "1000 1500 1999( 1500){5}$")))
      << shown[0];
  EXPECT_TRUE(std::regex_match(shown[2], std::regex(kStamp + "malformed 48 bytes$"))) << shown[2];
}

// A row of the hostile datagrams' table: the datagram, and the rest of its line.
struct HostileRow {
  std::vector<unsigned char> bytes;
  std::string shown;
};

std::vector<HostileRow> hostileRows() {
  std::vector<HostileRow> rows;
  std::ifstream table(HOSTILE_DATAGRAMS);
  EXPECT_TRUE(table) << "cannot read " << HOSTILE_DATAGRAMS;
  for (std::string line; std::getline(table, line);) {
    if (line.empty() || line[0] == '#') {
      continue;
    }
    const std::size_t tab = line.find('\t');
    std::istringstream datagram(line.substr(0, tab));
    std::string first;
    std::string second;
    std::string third;
    datagram >> first >> second >> third;
    HostileRow row;
    if (first == "frame") {
      row.bytes = frameBytes(static_cast<std::uint16_t>(std::stoul(second)),
                             static_cast<std::uint16_t>(std::stoul(third)));
    } else {
      row.bytes.assign(std::stoul(first),
                       static_cast<unsigned char>(std::stoul(third, nullptr, 16)));
    }
    row.shown = line.substr(tab + 1);
    rows.push_back(row);
  }
  return rows;
}

// Any size, any content: each datagram is shown or counted, and the monitor carries on. The
// table is the one the Windows monitor is checked with under Wine too.
TEST(Monitor, ReportsMalformedAndOutOfRangeDatagrams) {
  const std::vector<HostileRow> rows = hostileRows();
  ASSERT_FALSE(rows.empty());
  BackgroundProcess monitor({JOYSTICK_UDP_MONITOR, "127.80.0.2"});
  ASSERT_TRUE(monitor.waitUntilBound("127.80.0.2")) << monitor.stop(SIGKILL).err;
  for (const HostileRow& row : rows) {
    sendRaw("127.80.0.2", row.bytes);
  }
  EXPECT_TRUE(monitor.waitForLines(rows.size()));
  const BackgroundProcess::Ended ended = monitor.stop(SIGINT);
  EXPECT_EQ(ended.status, 0);
  const std::vector<std::string> shown = linesOf(ended.out);
  ASSERT_EQ(shown.size(), rows.size()) << ended.out;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_TRUE(std::regex_match(shown[i], std::regex(kStamp + rows[i].shown + "$"))) << shown[i];
  }
}

class MonitorStop : public ::testing::TestWithParam<int> {};

// How soon it ends is the benchmarks' to measure; a monitor that ignored the signal is killed.
TEST_P(MonitorStop, EndsWithStatusZero) {
  const std::string address = "127.80.0." + std::to_string(10 + GetParam());
  BackgroundProcess monitor({JOYSTICK_UDP_MONITOR, address});
  ASSERT_TRUE(monitor.waitUntilBound(address.c_str())) << monitor.stop(SIGKILL).err;
  const BackgroundProcess::Ended ended = monitor.stop(GetParam());
  EXPECT_FALSE(ended.killed);
  EXPECT_EQ(ended.status, 0);
}

INSTANTIATE_TEST_SUITE_P(Signals, MonitorStop, ::testing::Values(SIGINT, SIGTERM, SIGHUP, SIGQUIT));

// Frames from a socket of the test's own, as fast as loopback takes them, until stopped; it
// says when the first has gone.
class Flood {
 public:
  explicit Flood(const char* address) {
    to_.sin_family = AF_INET;
    to_.sin_port = htons(kDestinationPort);
    inet_pton(AF_INET, address, &to_.sin_addr);
    sender_ = std::thread([this] {
      const int fd = socket(AF_INET, SOCK_DGRAM, 0);
      const std::vector<unsigned char> frame = frameBytes(1500, 1000);
      while (!stop_) {
        sendto(fd, frame.data(), frame.size(), 0, reinterpret_cast<const sockaddr*>(&to_),
               sizeof to_);
        sent_ = true;
      }
      close(fd);
    });
  }
  ~Flood() {
    stop_ = true;
    sender_.join();
  }
  Flood(const Flood&) = delete;
  Flood& operator=(const Flood&) = delete;

  bool sent() const { return sent_; }

 private:
  sockaddr_in to_{};
  std::atomic<bool> stop_{false};
  std::atomic<bool> sent_{false};
  std::thread sender_;
};

std::string outputName(const ::testing::TestParamInfo<BackgroundProcess::Output>& info) {
  static const char* const kNames[] = {"Read",     "Discarded",      "Full",
                                       "Terminal", "UnreadTerminal", "DeviceFull"};
  return kNames[static_cast<int>(info.param)];
}

// Under a flood, with its output flowing or stuck, a stop request ends the monitor. How soon is
// the benchmarks' to measure; a monitor that ignored it is killed.
class MonitorUnderFlood : public ::testing::TestWithParam<BackgroundProcess::Output> {};

TEST_P(MonitorUnderFlood, EndsWhenAsked) {
  const std::string address = "127.80.2." + std::to_string(1 + static_cast<int>(GetParam()));
  // A screen needs a terminal that has the controls for one, whatever the caller's is.
  BackgroundProcess monitor({JOYSTICK_UDP_MONITOR, address}, GetParam(), {"TERM=xterm"});
  ASSERT_TRUE(monitor.waitUntilBound(address.c_str())) << monitor.stop(SIGKILL).err;
  Flood flood(address.c_str());
  while (!flood.sent()) {
    std::this_thread::yield();
  }
  if (GetParam() == BackgroundProcess::Output::Read) {
    EXPECT_TRUE(monitor.waitForLines(1000));  // in the midst of the flood
  }
  if (GetParam() == BackgroundProcess::Output::Terminal) {
    EXPECT_TRUE(monitor.waitForText("button 15"));  // the screen, drawn
  }
  const BackgroundProcess::Ended ended = monitor.stop(SIGTERM);
  EXPECT_FALSE(ended.killed);
  EXPECT_EQ(ended.status, 0);
}

INSTANTIATE_TEST_SUITE_P(Output, MonitorUnderFlood,
                         ::testing::Values(BackgroundProcess::Output::Read,
                                           BackgroundProcess::Output::Discarded,
                                           BackgroundProcess::Output::Full,
                                           BackgroundProcess::Output::Terminal,
                                           BackgroundProcess::Output::UnreadTerminal,
                                           BackgroundProcess::Output::DeviceFull),
                         outputName);

// On a terminal without the controls a screen needs, the lines instead, and why.
TEST(Monitor, ShowsLinesOnADumbTerminal) {
  BackgroundProcess monitor({JOYSTICK_UDP_MONITOR, "127.80.0.3"},
                            BackgroundProcess::Output::Terminal, {"TERM=dumb"});
  ASSERT_TRUE(monitor.waitUntilBound("127.80.0.3")) << monitor.stop(SIGKILL).err;
  sendRaw("127.80.0.3", frameBytes(1000, 2000));
  EXPECT_TRUE(monitor.waitForLines(2));
  const BackgroundProcess::Ended ended = monitor.stop(SIGTERM);
  EXPECT_EQ(ended.status, 0);
  std::vector<std::string> shown = linesOf(ended.out);
  ASSERT_EQ(shown.size(), 2u) << ended.out;
  for (std::string& line : shown) {
    line.erase(line.find_last_not_of('\r') + 1);  // the terminal ends lines with CR LF
  }
  // The note is on standard error and the line on standard output: two writers, so the
  // terminal may show them in either order.
  const bool noteFirst =
      shown[0] == "No screen on this terminal (TERM=dumb): one line per datagram";
  const std::string& note = noteFirst ? shown[0] : shown[1];
  const std::string& line = noteFirst ? shown[1] : shown[0];
  EXPECT_EQ(note, "No screen on this terminal (TERM=dumb): one line per datagram");
  EXPECT_TRUE(std::regex_match(line, std::regex(kStamp + "1000( 2000){23}$"))) << line;
  EXPECT_EQ(ended.out.find('\x1b'), std::string::npos);
}

// Lines that cannot be written are said once, and the monitor carries on.
TEST(Monitor, SaysOnceThatItsLinesCannotBeWritten) {
  BackgroundProcess monitor({JOYSTICK_UDP_MONITOR, "127.80.0.4"},
                            BackgroundProcess::Output::DeviceFull);
  ASSERT_TRUE(monitor.waitUntilBound("127.80.0.4")) << monitor.stop(SIGKILL).err;
  sendRaw("127.80.0.4", frameBytes(1000, 2000));
  EXPECT_TRUE(monitor.waitForLines(1, true));
  sendRaw("127.80.0.4", frameBytes(1000, 2000));
  sendRaw("127.80.0.4", {});
  const BackgroundProcess::Ended ended = monitor.stop(SIGTERM);
  EXPECT_EQ(ended.status, 0);
  EXPECT_EQ(ended.err,
            "Cannot write to standard output: " + std::string(std::strerror(ENOSPC)) + "\n");
}

// As behind "| head -n 3": the reader goes away, and the monitor ends by itself, quietly, with
// its recording finished first.
TEST(Monitor, OutputReaderThatWentAwayEndsIt) {
  const TemporaryFile recording;
  BackgroundProcess monitor({JOYSTICK_UDP_MONITOR, "--record", recording.path(), "127.80.0.6"});
  ASSERT_TRUE(monitor.waitUntilBound("127.80.0.6")) << monitor.stop(SIGKILL).err;
  // One sender, so that the recording takes every frame.
  const int sender = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(kDestinationPort);
  inet_pton(AF_INET, "127.80.0.6", &to.sin_addr);
  const auto send = [&](const std::vector<unsigned char>& frame) {
    sendto(sender, frame.data(), frame.size(), 0, reinterpret_cast<const sockaddr*>(&to),
           sizeof to);
  };
  for (int i = 0; i < 3; ++i) {
    send(frameBytes(1000, 2000));
  }
  EXPECT_TRUE(monitor.waitForLines(3));
  monitor.closeOutput();
  send(frameBytes(1500, 2000));
  close(sender);
  const BackgroundProcess::Ended ended = monitor.stop(0);  // no signal: it ends by itself
  EXPECT_FALSE(ended.killed);
  EXPECT_EQ(ended.terminatedBy, 0);
  EXPECT_EQ(ended.status, 0);
  EXPECT_EQ(ended.err, "");
  const std::vector<std::string> lines = linesOf(recording.contents());
  ASSERT_EQ(lines.size(), 6u) << recording.contents();
  std::string last = ",1500";
  for (int channel = 1; channel < kFrameChannels; ++channel) {
    last += ",2000";
  }
  EXPECT_EQ(lines.back().substr(lines.back().find(',')), last);
}

// Frames of another channel count than the monitor takes are no recording's: left out, and said,
// and a recording left with no frame is not kept.
TEST(Monitor, SaysWhatItsRecordingLeftOut) {
  const TemporaryFile recording;
  BackgroundProcess monitor(
      {JOYSTICK_UDP_MONITOR, "--channels", "8", "--record", recording.path(), "127.80.0.7"});
  ASSERT_TRUE(monitor.waitUntilBound("127.80.0.7")) << monitor.stop(SIGKILL).err;
  for (int i = 0; i < 3; ++i) {
    sendRaw("127.80.0.7", frameBytes(1000, 2000));
  }
  EXPECT_TRUE(monitor.waitForLines(3));
  const BackgroundProcess::Ended ended = monitor.stop(SIGTERM);
  EXPECT_EQ(ended.status, 0);
  EXPECT_EQ(ended.err,
            "Datagrams of 48 bytes arrive: frames of 24 channels? --channels 24 reads them\n"
            "Left out of " +
                recording.path() +
                ": 3 frame(s) of 24 channels, as it takes frames of 8 (--channels)\n");
  EXPECT_EQ(linesOf(ended.out).back(),
            "Recording " + recording.path() + " holds no frame, and is not kept");
  EXPECT_FALSE(std::ifstream(recording.path()).good());
}

struct ListenCase {
  const char* address;
  std::string err;
};

class ListenFailure : public ::testing::TestWithParam<ListenCase> {};

// A name that does not resolve; an address whose port a socket of the test's own holds; one that
// is not this machine's (the suite's network has only loopback).
TEST_P(ListenFailure, EndsWithStatusOne) {
  UdpReceiver holder("127.80.3.1");
  ASSERT_TRUE(holder.bound()) << "cannot bind: " << std::strerror(holder.bindError());
  RunOptions options;
  options.executable = JOYSTICK_UDP_MONITOR;
  options.arguments = {GetParam().address};
  const RunResult run = runProgram(options);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, GetParam().err);
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, ListenFailure,
    ::testing::Values(ListenCase{"no-such-host.invalid", "Invalid address: no-such-host.invalid\n"},
                      ListenCase{"127.80.3.1", "Cannot listen on 127.80.3.1:1066: " +
                                                   std::string(std::strerror(EADDRINUSE)) + "\n"},
                      ListenCase{"192.0.2.1", "Cannot listen on 192.0.2.1:1066: " +
                                                  std::string(std::strerror(EADDRNOTAVAIL)) +
                                                  "\n"}));

}  // namespace
