// The guard's decisions on a timeline the test keeps: datagrams that arrive at given moments and
// the guard's looks at the clock, against what the destination (a real socket on loopback) gets,
// in order, and the lines.

#include "guard/Guard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "net/UdpSender.h"
#include "support/CapturedOutput.h"
#include "support/UdpReceiver.h"

using namespace joystick_udp;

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
  std::int64_t atUs;
  int sender = 0;
  std::uint16_t first = 1000;  // a frame's channel 0; 2001 makes it out of range
  std::size_t size = 48;       // a frame's, or the bytes' count
};

Event frame(int atMs, std::uint16_t first, int sender = 0, std::size_t size = 48) {
  return {Event::Frame, atMs * 1000LL, sender, first, size};
}
Event frameAtUs(std::int64_t atUs, std::uint16_t first, int sender) {
  return {Event::Frame, atUs, sender, first, 48};
}
Event look(int atMs) { return {Event::Look, atMs * 1000LL}; }
Event bytes(int atMs, std::size_t size, int sender = 0) {
  return {Event::Bytes, atMs * 1000LL, sender, 0, size};
}
Event stop(int atMs) { return {Event::Stop, atMs * 1000LL}; }

// Events one after another: what each step makes at each multiple of stepMs from fromMs to
// toMs.
template <typename Make>
std::vector<Event> every(int fromMs, int toMs, int stepMs, Make make) {
  std::vector<Event> all;
  for (int at = fromMs; at <= toMs; at += stepMs) {
    all.push_back(make(at));
  }
  return all;
}

// Two timelines as one, in the order of time (the first's first where times are equal).
std::vector<Event> merged(const std::vector<Event>& a, const std::vector<Event>& b) {
  std::vector<Event> all;
  std::merge(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(all),
             [](const Event& x, const Event& y) { return x.atUs < y.atUs; });
  return all;
}

// One timeline after the other.
std::vector<Event> operator+(std::vector<Event> a, const std::vector<Event>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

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
    UdpSender sender("127.30.5.1", settings.destinationPort);
    const std::uint32_t from = settings.from != nullptr ? 0x0100007F : 0;
    Guard guard(sender, settings, from);
    const Clock::time_point start = Clock::time_point{} + std::chrono::hours(1);
    guard.start(start);
    for (const Event& event : c.events) {
      const Clock::time_point at = start + std::chrono::microseconds(event.atUs);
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
        guard.stopped(at);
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
      ", " + std::to_string(settings.channels) + " channels; " +
      (settings.failsafe.mode == Failsafe::Mode::Quiet
           ? "after " + std::to_string(settings.timeoutMs) +
                 " ms of silence, nothing (--failsafe quiet)\n"
           : "the failsafe after " + std::to_string(settings.timeoutMs) + " ms of silence\n");
  EXPECT_EQ(output.out(), first + c.out);
  EXPECT_EQ(output.err(), c.err);
}

const std::string kFollowing = "Following 127.0.0.1:40000\n";
const std::string kSilent =
    "No frame from 127.0.0.1:40000 for 500 ms: sending the failsafe frame, axis2=1000, the "
    "other channels as last forwarded\n";
const std::string kUntilTheFirst =
    "Sending the failsafe frame until the first frame comes: axis2=1000, the other channels at "
    "1500\n";
const Got kCentredFailsafe{1500, 1000};

// The same frame (channel 0 at first) from the sender every stepMs from fromMs to toMs.
std::vector<Event> stream(int fromMs, int toMs, int stepMs, std::uint16_t first, int sender = 0) {
  return every(fromMs, toMs, stepMs, [first, sender](int at) { return frame(at, first, sender); });
}

// What the destination gets of the same: each from the second on.
std::vector<Got> forwarded(int fromMs, int toMs, int stepMs, std::uint16_t first) {
  std::vector<Got> all;
  for (int at = fromMs + stepMs; at <= toMs; at += stepMs) {
    all.push_back({first, 1500});
  }
  return all;
}

// Frames whose channel 0 runs from first to last.
std::vector<Got> moving(std::uint16_t first, std::uint16_t last) {
  std::vector<Got> all;
  for (int value = first; value <= last; ++value) {
    all.push_back({static_cast<std::uint16_t>(value), 1500});
  }
  return all;
}

std::vector<Got> operator+(std::vector<Got> a, const std::vector<Got>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

INSTANTIATE_TEST_SUITE_P(
    Events, Timeline,
    ::testing::Values(
        // Not one datagram in 10 s: the firewall is said once; one datagram, even a refused one,
        // shows that the port is open.
        TimelineCase{
            "SaysNothingHeardOnce",
            {},
            {look(9999), look(10000), look(30000)},
            {},
            "",
            "Nothing heard on port 1066 for 10 s: a firewall may be keeping the frames "
            "out (on Windows, the README.md beside the program says how to let them in)\n"},
        TimelineCase{"HeardSomething",
                     {},
                     {bytes(9000, 3), look(10000), look(30000)},
                     {},
                     "",
                     "Not forwarded from 127.0.0.1:40000: 3 bytes, no frame\n"},
        // A sender is followed once two frames show a stream; from then on each frame goes out
        // at once.
        TimelineCase{"FollowsAStreamFromItsSecondFrame",
                     {},
                     {frame(0, 1000), frame(20, 1001), frame(40, 1002), look(60)},
                     {{1001, 1500}, {1002, 1500}},
                     kFollowing},
        // Silent a moment short of the timeout is no silence; at the timeout the failsafe frame
        // goes out at once, then at the rate (no rate heard yet: 50 a second).
        TimelineCase{"TimeoutsEdges",
                     {"--failsafe", "axis2=1000"},
                     {frame(0, 1100), frame(20, 1101), look(519), look(520), look(539), look(540)},
                     {{1101, 1500}, {1101, 1000}, {1101, 1000}},
                     kUntilTheFirst + kFollowing + kSilent},
        // Frames that come again end the failsafe, said with how long the silence lasted.
        TimelineCase{"FramesAgain",
                     {"--failsafe", "axis2=1000", "--timeout", "100"},
                     {frame(0, 1100), frame(40, 1101), look(139), look(140), look(159), look(160),
                      frame(1100, 1102), look(1120), look(1200)},
                     {{1101, 1500}, {1101, 1000}, {1101, 1000}, {1102, 1500}, {1102, 1000}},
                     kUntilTheFirst + kFollowing +
                         "No frame from 127.0.0.1:40000 for 100 ms: sending the failsafe frame, "
                         "axis2=1000, the other channels as last forwarded\n"
                         "Frames again from 127.0.0.1:40000 after 1060 ms of silence\n"
                         "No frame from 127.0.0.1:40000 for 100 ms: sending the failsafe frame, "
                         "axis2=1000, the other channels as last forwarded\n"},
        // The rate is the stream's own, frames a second over a second: 25 here.
        TimelineCase{
            "AtTheStreamsRate",
            {"--failsafe", "hold"},
            stream(0, 1040, 40, 1100) + std::vector<Event>{look(1540), look(1579), look(1580)},
            forwarded(0, 1040, 40, 1100) + std::vector<Got>{{1100, 1500}, {1100, 1500}},
            kFollowing + "No frame from 127.0.0.1:40000 for 500 ms: sending the last "
                         "frame again\n"},
        // A stream of 50 a second that comes in pairs (Wi-Fi's power saving) is still 50 a
        // second: the failsafe frames are 20 ms apart.
        TimelineCase{"PairsAreNoFasterStream",
                     {"--failsafe", "hold", "--timeout", "100"},
                     merged(stream(0, 1000, 40, 1100), stream(1, 1001, 40, 1100)) +
                         std::vector<Event>{look(1101), look(1120), look(1121)},
                     std::vector<Got>(51 + 2, Got{1100, 1500}),
                     kFollowing +
                         "No frame from 127.0.0.1:40000 for 100 ms: sending the last frame "
                         "again\n"},
        // On change the rate at rest is the floor: a stick that moved just before the silence
        // leaves the failsafe at the 5 a second the stream had at rest.
        TimelineCase{
            "OnChangeAtRestIsTheFloor",
            {"--failsafe", "hold"},
            stream(0, 2000, 200, 1100) +
                every(2001, 2100, 1,
                      [](int at) { return frame(at, static_cast<std::uint16_t>(at - 1000)); }) +
                std::vector<Event>{look(2600), look(2799), look(2800)},
            forwarded(0, 2000, 200, 1100) + moving(1001, 1100) +
                std::vector<Got>{{1100, 1500}, {1100, 1500}},
            kFollowing + "No frame from 127.0.0.1:40000 for 500 ms: sending the last frame "
                         "again\n"},
        // Another sender is never forwarded while the one followed is heard; once that one has
        // been silent for the timeout, the next one whose frames show a stream takes over.
        TimelineCase{"TakeOverAfterTheTimeout",
                     {},
                     {frame(0, 1000), frame(20, 1001), frame(100, 1200, 1), look(520),
                      frame(600, 1300, 1), frame(620, 1301, 1)},
                     {{1001, 1500}, {1301, 1500}},
                     kFollowing + "No frame from 127.0.0.1:40000 for 500 ms\n" +
                         "Following 127.0.0.1:40001 in place of 127.0.0.1:40000, silent for "
                         "600 ms\n",
                     "Not forwarded from 127.0.0.1:40001: not the sender followed, "
                     "127.0.0.1:40000\n"},
        // --from names an address; a second sender there is another sender all the same, so two
        // programs on one host never mix.
        TimelineCase{"FromOneAddressStillOneSender",
                     {"--from", "127.0.0.1"},
                     {frame(0, 1000), frame(10, 1001), frame(15, 1200, 1), frame(20, 1400, 2),
                      frame(30, 1002), frame(35, 1201, 1), stop(40)},
                     {{1001, 1500}, {1002, 1500}},
                     kFollowing,
                     "Not forwarded from 127.0.0.1:40001: not the sender followed, "
                     "127.0.0.1:40000\n"
                     "Not forwarded from 10.0.0.2:50000: not the address --from names\n"
                     "Not forwarded: 1 more datagram(s)\n"},
        // A flood of frames is no stream: it is never followed, and a real stream that starts
        // meanwhile is.
        TimelineCase{"AFloodIsNeverFollowed",
                     {},
                     every(0, 50, 1, [](int at) { return frameAtUs(at * 100LL, 1900, 2); }) +
                         std::vector<Event>{frame(10, 1000), frame(30, 1001), look(40), stop(50)},
                     {{1001, 1500}},
                     kFollowing,
                     "Not forwarded from 10.0.0.2:50000: its frames come faster than 1000 a "
                     "second, no stream's\n"
                     "Not forwarded: 49 more datagram(s)\n"},
        // A frame of the sender followed that arrived before the last one forwarded (queued
        // apart) is stale, and dropped.
        TimelineCase{
            "StaleFramesAreDropped",
            {},
            {frame(0, 1000), frame(20, 1001), frame(40, 1002), frame(30, 1500), frame(60, 1003)},
            {{1001, 1500}, {1002, 1500}, {1003, 1500}},
            kFollowing},
        // What is no frame, or a frame with a value out of range, never reaches the
        // destination: the first from a sender said in full, the rest counted.
        TimelineCase{"NothingButFrames",
                     {},
                     {frame(0, 1000), frame(1, 1001), bytes(2, 0), bytes(3, 12), bytes(4, 47),
                      bytes(5, 49), bytes(6, 65507), frame(7, 2001), frame(8, 1002), stop(9)},
                     {{1001, 1500}, {1002, 1500}},
                     kFollowing,
                     "Not forwarded from 127.0.0.1:40000: 0 bytes, no frame\n"
                     "Not forwarded: 5 more datagram(s)\n"},
        TimelineCase{"Hold",
                     {"--failsafe", "hold"},
                     {frame(0, 1100), frame(20, 1101), look(520)},
                     {{1101, 1500}, {1101, 1500}},
                     kFollowing + "No frame from 127.0.0.1:40000 for 500 ms: sending the last "
                                  "frame again\n"},
        // A frame of any channel count goes out of the destination's.
        TimelineCase{"ToEightChannels",
                     {"--channels", "8"},
                     {frame(0, 1000), frame(10, 1001, 0, 16), frame(20, 1002, 0, 32)},
                     {{1001, 1500, 16}, {1002, 1500, 16}},
                     kFollowing},
        TimelineCase{"FromEightChannels",
                     {},
                     {frame(0, 1000, 0, 16), frame(10, 1001, 0, 32), frame(20, 1002, 0, 16)},
                     {{1001, 1500, 48}, {1002, 1500, 48}},
                     kFollowing},
        // Before the first frame the failsafe's values go out over a frame of 1500s, at the
        // frequency; a stop sends the failsafe frame once.
        TimelineCase{
            "BeforeTheFirstFrameAndAStop",
            {"--failsafe", "axis2=1000"},
            {look(0), look(9), look(10), frame(15, 1100), frame(17, 1101), look(20), stop(30)},
            {kCentredFailsafe, kCentredFailsafe, {1101, 1500}, {1101, 1000}},
            kUntilTheFirst + kFollowing +
                "Sending the failsafe frame: axis2=1000, the other channels as last "
                "forwarded\n",
            "",
            "100"},
        // A stream that comes and goes faster than the lines should says a few a second, and
        // counts the rest; that the timeout is shorter than its gaps is said once, at the third
        // return in a row after a single frame.
        TimelineCase{
            "StateLinesAreLimited",
            {"--timeout", "20"},
            merged(stream(0, 330, 33, 1000), every(32, 329, 33, [](int at) { return look(at); })) +
                std::vector<Event>{look(1400), stop(1401)},
            forwarded(0, 330, 33, 1000),
            kFollowing + "No frame from 127.0.0.1:40000 for 20 ms\n" +
                "Frames again from 127.0.0.1:40000 after 33 ms of silence\n" +
                "Frames from 127.0.0.1:40000 come 33 ms apart, no sooner than the timeout of "
                "20 ms: each gap between them is a silence (a --timeout of a few of the "
                "stream's periods waits for a real one)\n" +
                "No frame from 127.0.0.1:40000 for 20 ms\n" +
                "The stream followed changed state 16 more time(s)\n"},
        // Silences with frames between them are silences of the link: the timeout is not said.
        TimelineCase{"LinkSilencesAreNoShortTimeout",
                     {"--timeout", "20"},
                     stream(0, 10, 10, 1000) + std::vector<Event>{look(40)} +
                         stream(60, 70, 10, 1000) + std::vector<Event>{look(100)} +
                         stream(120, 130, 10, 1000) + std::vector<Event>{look(160)} +
                         stream(180, 190, 10, 1000) + std::vector<Event>{look(220)} +
                         stream(240, 250, 10, 1000) + std::vector<Event>{look(1400), stop(1401)},
                     std::vector<Got>(9, Got{1000, 1500}),
                     kFollowing + "No frame from 127.0.0.1:40000 for 20 ms\n" +
                         "Frames again from 127.0.0.1:40000 after 50 ms of silence\n" +
                         "No frame from 127.0.0.1:40000 for 20 ms\n" +
                         "The stream followed changed state 6 more time(s)\n"}),
    [](const auto& test) { return std::string(test.param.what); });

}  // namespace
