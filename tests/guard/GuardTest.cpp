// The guard's decisions on a timeline the test keeps: datagrams that arrive at given moments and
// the guard's looks at the clock, against what the destination (a real socket on loopback) gets,
// in order, and the lines.

#include "guard/Guard.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "net/UdpSender.h"
#include "support/CapturedOutput.h"
#include "support/UdpReceiver.h"

namespace {

using std::chrono::milliseconds;
using Clock = Guard::Clock;

// The senders of a timeline: two ports of 127.0.0.1, and another address.
struct Sender {
  std::uint32_t address;
  std::uint16_t port;
  const char* text;
};
const Sender kSenders[] = {{0x0100007F, 0x409C, "127.0.0.1:40000"},
                           {0x0100007F, 0x419C, "127.0.0.1:40001"},
                           {0x0200000A, 0x50C3, "10.0.0.2:50000"}};

struct Event {
  enum Kind { Frame, Look, Bytes, Stop };
  Kind kind;
  int atMs;
  int sender = 0;
  std::uint16_t first = 1000;  // a frame's channel 0; 2001 makes it out of range
  std::size_t size = 48;       // a frame's, or the bytes' count
};

Event frame(int atMs, std::uint16_t first, int sender = 0, std::size_t size = 48) {
  return {Event::Frame, atMs, sender, first, size};
}
Event look(int atMs) { return {Event::Look, atMs}; }
Event bytes(int atMs, std::size_t size, int sender = 0) {
  return {Event::Bytes, atMs, sender, 0, size};
}
Event stop(int atMs) { return {Event::Stop, atMs}; }

// A datagram the destination gets: channel 0 and channel 2, and its size.
struct Got {
  std::uint16_t first;
  std::uint16_t third;
  std::size_t size = 48;
  bool operator==(const Got& other) const {
    return first == other.first && third == other.third && size == other.size;
  }
};

void PrintTo(const Got& got, std::ostream* out) {
  *out << "{" << got.first << ", " << got.third << ", " << got.size << " bytes}";
}

struct TimelineCase {
  const char* what;
  std::vector<const char*> options;  // for GuardSettings, as on the command line
  std::vector<Event> events;
  std::vector<Got> got;
  std::string out;  // after the first line
  std::string err = "";
  const char* frequency = nullptr;  // after the address and the port, where given
};

class Timeline : public ::testing::TestWithParam<TimelineCase> {};

TEST_P(Timeline, ForwardsTheSenderFollowedAndSendsTheFailsafeWhenSilent) {
  const TimelineCase& c = GetParam();
  std::vector<std::string> arguments{"joystick-udp-guard"};
  arguments.insert(arguments.end(), c.options.begin(), c.options.end());
  arguments.insert(arguments.end(), {"127.30.5.1", "5501"});
  if (c.frequency != nullptr) {
    arguments.emplace_back(c.frequency);
  }
  std::vector<char*> argv;
  for (std::string& argument : arguments) {
    argv.push_back(argument.data());
  }
  argv.push_back(nullptr);
  GuardSettings settings;
  ASSERT_TRUE(parseGuardCommandLine(static_cast<int>(arguments.size()), argv.data(), settings));
  // A port of the system's choice, so that rows run side by side.
  UdpReceiver destination("127.30.5.1", 0);
  ASSERT_TRUE(destination.bound()) << "cannot bind: error " << destination.bindError();
  settings.destinationPort = destination.port();
  std::vector<Got> got;
  CapturedOutput output;
  {
    UdpSender sender("127.30.5.1", settings.destinationPort, false, settings.channels);
    const std::uint32_t from = settings.from != nullptr ? 0x0100007F : 0;
    Guard guard(sender, settings, from);
    const Clock::time_point start = Clock::time_point{} + std::chrono::hours(1);
    guard.start(start);
    for (const Event& event : c.events) {
      const Clock::time_point at = start + milliseconds(event.atMs);
      if (event.kind == Event::Frame || event.kind == Event::Bytes) {
        ReceivedDatagram datagram;
        std::memset(datagram.bytes, 0, sizeof datagram.bytes);
        for (std::size_t i = 0; event.kind == Event::Frame && i < event.size / 2; ++i) {
          const std::uint16_t value = i == 0 ? event.first : kChannelNeutral;
          datagram.bytes[2 * i] = static_cast<unsigned char>(value & 0xFF);
          datagram.bytes[2 * i + 1] = static_cast<unsigned char>(value >> 8);
        }
        datagram.size = event.size;
        datagram.address = kSenders[event.sender].address;
        datagram.port = kSenders[event.sender].port;
        datagram.arrival = at;
        guard.take(datagram, at);
      } else if (event.kind == Event::Look) {
        guard.tick(at);
      } else {
        guard.stopped();
      }
    }
  }
  for (auto datagram = destination.receive(milliseconds(200)); datagram;
       datagram = destination.receive(milliseconds(200))) {
    const std::vector<unsigned char>& b = datagram->bytes;
    got.push_back({static_cast<std::uint16_t>(b[0] | b[1] << 8),
                   static_cast<std::uint16_t>(b[4] | b[5] << 8), b.size()});
  }
  EXPECT_EQ(got, c.got);
  const std::string first =
      "Forwarding frames from 0.0.0.0:1066 to 127.30.5.1:" + std::to_string(destination.port()) +
      ", " + std::to_string(settings.channels) + " channels; the failsafe after " +
      std::to_string(settings.timeoutMs) + " ms of silence\n";
  EXPECT_EQ(output.out(), first + c.out);
  EXPECT_EQ(output.err(), c.err);
}

const std::string kFollowing = "Following 127.0.0.1:40000\n";
const std::string kSilent =
    "No frame from 127.0.0.1:40000 for 500 ms: sending the failsafe frame, axis2=1000, the "
    "other channels as last forwarded\n";
const Got kCentredFailsafe{1500, 1000};

INSTANTIATE_TEST_SUITE_P(
    Events, Timeline,
    ::testing::Values(
        TimelineCase{"ForwardsAtOnce",
                     {},
                     {frame(0, 1000), frame(20, 1001), frame(40, 1002), look(60)},
                     {{1000, 1500}, {1001, 1500}, {1002, 1500}},
                     kFollowing},
        // Silent a moment short of the timeout is no silence; at the timeout the failsafe frame
        // goes out at once, then at the rate (no gap heard yet: 50 a second).
        TimelineCase{"TimeoutsEdges",
                     {"--failsafe", "axis2=1000"},
                     {frame(0, 1100), look(499), look(500), look(519), look(520)},
                     {{1100, 1500}, {1100, 1000}, {1100, 1000}},
                     "Sending the failsafe frame until the first frame comes: axis2=1000, the "
                     "other channels at 1500\n" +
                         kFollowing + kSilent},
        // The rate is the stream's own, and frames that come again end the failsafe, said with
        // how long the silence lasted.
        TimelineCase{
            "FramesAgain",
            {"--failsafe", "axis2=1000", "--timeout", "100"},
            {frame(0, 1100), frame(40, 1101), look(139), look(140), look(179), look(180),
             frame(200, 1102), look(220), look(300)},
            {{1100, 1500}, {1101, 1500}, {1101, 1000}, {1101, 1000}, {1102, 1500}, {1102, 1000}},
            "Sending the failsafe frame until the first frame comes: axis2=1000, the "
            "other channels at 1500\n" +
                kFollowing +
                "No frame from 127.0.0.1:40000 for 100 ms: sending the failsafe frame, "
                "axis2=1000, the other channels as last forwarded\n"
                "Frames again from 127.0.0.1:40000 after 160 ms of silence\n"
                "No frame from 127.0.0.1:40000 for 100 ms: sending the failsafe frame, "
                "axis2=1000, the other channels as last forwarded\n"},
        // Another sender is never forwarded while the one followed is heard; once that one has
        // been silent for the timeout, the next one heard takes over.
        TimelineCase{"TakeOverAfterTheTimeout",
                     {},
                     {frame(0, 1000), frame(100, 1200, 1), look(500), frame(600, 1300, 1)},
                     {{1000, 1500}, {1300, 1500}},
                     kFollowing + "No frame from 127.0.0.1:40000 for 500 ms\n" +
                         "Following 127.0.0.1:40001 in place of 127.0.0.1:40000, silent for "
                         "600 ms\n",
                     "Not forwarded from 127.0.0.1:40001: not the sender followed, "
                     "127.0.0.1:40000\n"},
        // --from follows one address, from any port: a sender that started again is the same.
        TimelineCase{"FromAnyPortOfOneAddress",
                     {"--from", "127.0.0.1"},
                     {frame(0, 1000), frame(10, 1200, 1), frame(20, 1400, 2)},
                     {{1000, 1500}, {1200, 1500}},
                     kFollowing,
                     "Not forwarded from 10.0.0.2:50000: not the address --from names\n"},
        // What is no frame, or a frame with a value out of range, never reaches the
        // destination: the first from a sender said in full, the rest counted.
        TimelineCase{"NothingButFrames",
                     {},
                     {frame(0, 1000), bytes(1, 0), bytes(2, 12), bytes(3, 47), bytes(4, 49),
                      bytes(5, 65507), frame(6, 2001), frame(7, 1001), stop(8)},
                     {{1000, 1500}, {1001, 1500}},
                     kFollowing,
                     "Not forwarded from 127.0.0.1:40000: 0 bytes, no frame\n"
                     "Not forwarded: 5 more datagram(s)\n"},
        TimelineCase{
            "Hold",
            {"--failsafe", "hold"},
            {frame(0, 1100), look(500)},
            {{1100, 1500}, {1100, 1500}},
            kFollowing + "No frame from 127.0.0.1:40000 for 500 ms: sending the last frame "
                         "again\n"},
        // A frame of any channel count goes out of the destination's.
        TimelineCase{"ToEightChannels",
                     {"--channels", "8"},
                     {frame(0, 1000), frame(10, 1001, 0, 16), frame(20, 1002, 0, 32)},
                     {{1000, 1500, 16}, {1001, 1500, 16}, {1002, 1500, 16}},
                     kFollowing},
        TimelineCase{"FromEightChannels",
                     {},
                     {frame(0, 1000, 0, 16), frame(10, 1001, 0, 32)},
                     {{1000, 1500, 48}, {1001, 1500, 48}},
                     kFollowing},
        // Before the first frame the failsafe's values go out over a centred frame, at the
        // frequency; a stop sends the failsafe frame once.
        TimelineCase{"BeforeTheFirstFrameAndAStop",
                     {"--failsafe", "axis2=1000"},
                     {look(0), look(9), look(10), frame(15, 1100), look(20), stop(30)},
                     {kCentredFailsafe, kCentredFailsafe, {1100, 1500}, {1100, 1000}},
                     "Sending the failsafe frame until the first frame comes: axis2=1000, the "
                     "other channels at 1500\n" +
                         kFollowing +
                         "Sending the failsafe frame: axis2=1000, the other channels as last "
                         "forwarded\n",
                     "",
                     "100"}),
    [](const auto& test) { return std::string(test.param.what); });

}  // namespace
