// The guard through the built programs: the sender's frames forwarded to a receiver on loopback,
// and what that receiver gets when the stream goes silent in each way it can.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <sys/uio.h>

#include <array>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "e2e/ProgramRunner.h"
#include "e2e/Trailers.h"
#include "support/Lines.h"
#include "support/TestPad.h"

using namespace joystick_udp;

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using Bytes = std::vector<unsigned char>;

constexpr int kTimeoutMs = 300;
constexpr std::uint16_t kDestinationPortOfTheTests = 5501;

// A socket of the test's own that sends as a sender does, from one port.
class TestSender {
 public:
  explicit TestSender(const char* address) : fd_(socket(AF_INET, SOCK_DGRAM, 0)) {
    to_.sin_family = AF_INET;
    to_.sin_port = htons(kDestinationPort);
    inet_pton(AF_INET, address, &to_.sin_addr);
  }
  ~TestSender() { close(fd_); }
  TestSender(const TestSender&) = delete;
  TestSender& operator=(const TestSender&) = delete;

  void send(const Bytes& bytes) const {
    sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to_), sizeof to_);
  }

 private:
  int fd_;
  sockaddr_in to_{};
};

// The guard, listening on one address for a receiver on another, and what that receiver gets.
class Guarded {
 public:
  Guarded(const std::string& listen, const std::string& receiver,
          const std::vector<std::string>& options = {})
      : receiver_(receiver.c_str(), kDestinationPortOfTheTests) {
    std::vector<std::string> command{JOYSTICK_UDP_GUARD, "--listen", listen, "--timeout",
                                     std::to_string(kTimeoutMs)};
    command.insert(command.end(), options.begin(), options.end());
    command.insert(command.end(), {receiver, std::to_string(kDestinationPortOfTheTests), "50"});
    guard_ = std::make_unique<BackgroundProcess>(command);
  }

  bool ready(const char* listen) { return receiver_.bound() && guard_->waitUntilBound(listen); }

  // Reads what arrives until wanted says the datagrams so far are enough, or patience passes.
  bool receiveUntil(const std::function<bool(const std::vector<Datagram>&)>& wanted,
                    Clock::duration patience = std::chrono::seconds(10)) {
    const auto deadline = Clock::now() + patience;
    while (!wanted(got_) && Clock::now() < deadline) {
      if (auto datagram = receiver_.receive(milliseconds(20))) {
        got_.push_back(std::move(*datagram));
      }
    }
    return wanted(got_);
  }

  BackgroundProcess::Ended stop(int signal = SIGTERM) {
    BackgroundProcess::Ended ended = guard_->stop(signal);
    for (auto datagram = receiver_.receive(milliseconds(100)); datagram;
         datagram = receiver_.receive(milliseconds(100))) {
      got_.push_back(std::move(*datagram));
    }
    return ended;
  }

  const std::vector<Datagram>& got() const { return got_; }

  // Waits until the guard's standard error holds the text; false after 10 s without.
  bool said(const std::string& text) { return guard_->waitForText(text, true); }

 private:
  UdpReceiver receiver_;
  std::unique_ptr<BackgroundProcess> guard_;
  std::vector<Datagram> got_;
};

// The test pad's frame, and the guard's failsafe frame over it.
const Bytes kPad = wireBytes(kTestPadFrame);
Bytes padFailsafe() {
  std::vector<std::uint16_t> frame = kTestPadFrame;
  frame[2] = 1000;
  return wireBytes(frame);
}

// How many of the datagrams are this frame.
std::size_t countOf(const std::vector<Datagram>& datagrams, const Bytes& frame) {
  std::size_t count = 0;
  for (const Datagram& datagram : datagrams) {
    count += datagram.bytes == frame ? 1 : 0;
  }
  return count;
}

// The failsafe frame over a centred one, which goes out until the first frame comes.
Bytes centredFailsafe() {
  std::vector<std::uint16_t> frame(kFrameChannels, kChannelNeutral);
  frame[2] = 1000;
  return wireBytes(frame);
}

// The datagrams from the first frame forwarded on.
std::vector<Datagram> fromTheFirstFrame(const std::vector<Datagram>& datagrams) {
  std::size_t first = 0;
  while (first < datagrams.size() && datagrams[first].bytes == centredFailsafe()) {
    ++first;
  }
  return {datagrams.begin() + static_cast<std::ptrdiff_t>(first), datagrams.end()};
}

// The datagrams from the first frame forwarded on as runs of one frame: each run's first.
std::vector<Bytes> runsOf(const std::vector<Datagram>& datagrams) {
  std::vector<Bytes> runs;
  for (const Datagram& datagram : fromTheFirstFrame(datagrams)) {
    if (runs.empty() || runs.back() != datagram.bytes) {
      runs.push_back(datagram.bytes);
    }
  }
  return runs;
}

// The sender on the test pad at 100 Hz, to the guard.
std::unique_ptr<BackgroundProcess> sender(const std::string& guard) {
  return std::make_unique<BackgroundProcess>(std::vector<std::string>{JOYSTICK_UDP, guard, "100"},
                                             BackgroundProcess::Output::Discarded,
                                             withVirtualJoysticks(testPad(-1)));
}

using Check = std::function<void(const std::vector<Datagram>& got, const std::string& out,
                                 const std::string& err)>;

struct SilenceCase {
  const char* what;
  const char* listen;    // the guard's address
  const char* receiver;  // the receiver's
  // Makes the stream, its silence and perhaps its return, reading what the receiver gets.
  std::function<void(Guarded&, const char* listen)> drive;
  Check check;
  std::vector<std::string> options = {"--failsafe", "axis2=1000"};
  bool ownNetwork = false;  // needs a network of its own, with a route the test cuts
};

class Silence : public ::testing::TestWithParam<SilenceCase> {};

// However the stream goes silent, the receiver gets the failsafe frame once the timeout has
// passed, and the frames again when they come.
TEST_P(Silence, IsTheFailsafeFrames) {
  const SilenceCase& c = GetParam();
  if (c.ownNetwork && std::getenv("JOYSTICK_UDP_CUTTABLE") == nullptr) {
    GTEST_SKIP() << "runs only in a network with a route to cut";
  }
  std::vector<std::string> options = c.options;
  Guarded guarded(c.listen, c.receiver, options);
  ASSERT_TRUE(guarded.ready(c.listen));
  c.drive(guarded, c.listen);
  const BackgroundProcess::Ended ended = guarded.stop();
  EXPECT_FALSE(ended.killed);
  EXPECT_EQ(ended.terminatedBy, SIGTERM);
  c.check(guarded.got(), ended.out, ended.err);
}

// Waits until the receiver has so many of the frame.
bool until(Guarded& guarded, const Bytes& frame, std::size_t count) {
  return guarded.receiveUntil(
      [&](const std::vector<Datagram>& got) { return countOf(got, frame) >= count; });
}

// Sends the frame until the guard follows the test's sender and forwards one: a frame each time
// the receiver has waited a while for it, so that they come as a stream's do, never a flood's.
bool followed(Guarded& guarded, const TestSender& sender, const Bytes& frame) {
  const std::size_t before = countOf(guarded.got(), frame);
  for (int tries = 0; tries < 200; ++tries) {
    sender.send(frame);
    if (guarded.receiveUntil(
            [&](const std::vector<Datagram>& got) { return countOf(got, frame) > before; },
            milliseconds(50))) {
      return true;
    }
  }
  return false;
}

// The lines hold these, in order.
void holdsInOrder(const std::string& out, const std::vector<std::string>& parts) {
  std::size_t at = 0;
  for (const std::string& part : parts) {
    const std::size_t found = out.find(part, at);
    ASSERT_NE(found, std::string::npos) << "'" << part << "' after " << at << " in:\n" << out;
    at = found + part.size();
  }
}

// The pad's frames, then the failsafe frame's, and no sooner than the timeout after the last.
void padThenFailsafe(const std::vector<Datagram>& all) {
  ASSERT_EQ(runsOf(all), (std::vector<Bytes>{kPad, padFailsafe()}));
  const std::vector<Datagram> got = fromTheFirstFrame(all);
  std::size_t first = 0;
  while (got[first].bytes == kPad) {
    ++first;
  }
  EXPECT_GE(got[first].arrival - got[first - 1].arrival, milliseconds(kTimeoutMs - 5));
}

// Two senders on the address, the first followed: each of the second's frames comes while the
// first is heard, between two of the first's, the next sent once the one before has been
// forwarded; then both go silent.
void twoSenders(Guarded& guarded, const char* listen) {
  const TestSender first(listen);
  const TestSender second(listen);
  ASSERT_TRUE(followed(guarded, first, kPad));
  for (std::size_t i = 1; i <= 20; ++i) {
    first.send(kPad);
    second.send(frameBytes(1999, 1999));
    ASSERT_TRUE(until(guarded, kPad, i + 1));
  }
  ASSERT_TRUE(until(guarded, padFailsafe(), 1));
}

// Only the first's frames went out, then the failsafe frame; the second's were refused.
void onlyTheFirst(const std::vector<Datagram>& got, const std::string&, const std::string& err) {
  EXPECT_EQ(runsOf(got), (std::vector<Bytes>{kPad, padFailsafe()}));
  holdsInOrder(err, {"Not forwarded from 127.0.0.1:", ": not the sender followed, 127.0.0.1:"});
}

INSTANTIATE_TEST_SUITE_P(
    Ways, Silence,
    ::testing::Values(
        SilenceCase{
            "SenderKilled", "127.20.11.1", "127.20.11.2",
            [](Guarded& guarded, const char* listen) {
              auto pad = sender(listen);
              ASSERT_TRUE(until(guarded, kPad, 5));
              pad->stop(SIGKILL);
              ASSERT_TRUE(until(guarded, padFailsafe(), 3));
            },
            [](const std::vector<Datagram>& got, const std::string& out, const std::string&) {
              padThenFailsafe(got);
              holdsInOrder(out, {"Following 127.0.0.1:", "No frame from 127.0.0.1:",
                                 " for 300 ms: sending the failsafe frame, axis2=1000"});
            }},
        // A sender stopped (Ctrl+Z, a laptop asleep) and continued: the failsafe while it is
        // stopped, its frames again after.
        SilenceCase{
            "SenderStoppedAndContinued", "127.20.11.3", "127.20.11.4",
            [](Guarded& guarded, const char* listen) {
              auto pad = sender(listen);
              ASSERT_TRUE(until(guarded, kPad, 5));
              pad->signal(SIGSTOP);
              ASSERT_TRUE(until(guarded, padFailsafe(), 3));
              const std::size_t before = countOf(guarded.got(), kPad);
              pad->signal(SIGCONT);
              ASSERT_TRUE(until(guarded, kPad, before + 3));
              pad->stop(SIGKILL);
            },
            [](const std::vector<Datagram>& got, const std::string& out, const std::string&) {
              const std::vector<Bytes> runs = runsOf(got);
              ASSERT_GE(runs.size(), 3u);
              EXPECT_EQ(std::vector<Bytes>(runs.begin(), runs.begin() + 3),
                        (std::vector<Bytes>{kPad, padFailsafe(), kPad}));
              holdsInOrder(out,
                           {"No frame from", "Frames again from 127.0.0.1:", " ms of silence"});
            }},
        // A sender started again comes from a new port: once the one followed has been silent
        // for the timeout, the new one takes over.
        SilenceCase{
            "SenderStartedAgain", "127.20.11.5", "127.20.11.6",
            [](Guarded& guarded, const char* listen) {
              auto first = sender(listen);
              ASSERT_TRUE(until(guarded, kPad, 5));
              first->stop(SIGKILL);
              ASSERT_TRUE(until(guarded, padFailsafe(), 3));
              const std::size_t before = countOf(guarded.got(), kPad);
              auto second = sender(listen);
              ASSERT_TRUE(until(guarded, kPad, before + 3));
            },
            [](const std::vector<Datagram>& got, const std::string& out, const std::string&) {
              const std::vector<Bytes> runs = runsOf(got);
              ASSERT_GE(runs.size(), 3u);
              EXPECT_EQ(std::vector<Bytes>(runs.begin(), runs.begin() + 3),
                        (std::vector<Bytes>{kPad, padFailsafe(), kPad}));
              holdsInOrder(out, {"Following 127.0.0.1:", "No frame from", "Following 127.0.0.1:",
                                 " in place of 127.0.0.1:", ", silent for "});
            }},
        // A second sender is never forwarded while the first is heard.
        SilenceCase{"ASecondSender", "127.20.11.7", "127.20.11.8", twoSenders, onlyTheFirst},
        // With --from, a second sender on the same address is another sender all the same: two
        // programs on one host never mix.
        SilenceCase{"ASecondSenderOnTheAddressFromNames",
                    "127.0.0.1",
                    "127.20.11.18",
                    twoSenders,
                    onlyTheFirst,
                    {"--from", "127.0.0.1", "--failsafe", "axis2=1000"}},
        // Datagrams of any size that are no frame, and frames out of range, never reach the
        // receiver, even from the sender followed.
        SilenceCase{
            "HostileDatagrams",
            "127.20.11.9",
            "127.20.11.10",
            [](Guarded& guarded, const char* listen) {
              const TestSender sender(listen);
              ASSERT_TRUE(followed(guarded, sender, kPad));
              for (const std::size_t size : {0, 1, 15, 17, 31, 33, 47, 49, 64, 1000, 65507}) {
                sender.send(Bytes(size, 0x7F));
              }
              sender.send(Bytes(16, 0));  // a frame of 8 channels, all 0
              sender.send(frameBytes(2001, 1500));
              sender.send(frameBytes(1000, 1500));
              ASSERT_TRUE(until(guarded, frameBytes(1000, 1500), 1));
            },
            [](const std::vector<Datagram>& got, const std::string&, const std::string& err) {
              const std::vector<Bytes> runs = runsOf(got);
              ASSERT_GE(runs.size(), 2u);
              EXPECT_EQ(runs[0], kPad);
              EXPECT_EQ(runs[1], frameBytes(1000, 1500));
              // The first said is one of the sizes: those sent as the guard turned to the
              // sender's own socket may be taken after those that came to it.
              holdsInOrder(err, {"Not forwarded from 127.0.0.1:", " bytes, no frame",
                                 "Not forwarded: 12 more datagram(s)"});
            },
            {}},
        // The route to the guard cut (a cable pulled, the Wi-Fi gone), in a network of the
        // test's own.
        SilenceCase{
            "RouteCut",
            "10.88.0.1",
            "127.20.11.12",
            [](Guarded& guarded, const char* listen) {
              auto pad = sender(listen);
              ASSERT_TRUE(until(guarded, kPad, 5));
              ASSERT_EQ(std::system("ip address del 10.88.0.1/24 dev cut"), 0);
              ASSERT_TRUE(until(guarded, padFailsafe(), 3));
              pad->stop(SIGKILL);
            },
            [](const std::vector<Datagram>& got, const std::string& out, const std::string&) {
              padThenFailsafe(got);
              holdsInOrder(out, {"No frame from 10.88.0.1:", "sending the failsafe"});
            },
            {"--failsafe", "axis2=1000"},
            true}),
    [](const auto& test) { return std::string(test.param.what); });

// A stop sends the failsafe frame once, over the last frame forwarded, and ends the guard by the
// signal.
TEST(Guard, SendsTheFailsafeFrameWhenStopped) {
  Guarded guarded("127.20.11.13", "127.20.11.14", {"--failsafe", "axis2=1000"});
  ASSERT_TRUE(guarded.ready("127.20.11.13"));
  const TestSender sender("127.20.11.13");
  ASSERT_TRUE(followed(guarded, sender, kPad));
  const BackgroundProcess::Ended ended = guarded.stop(SIGINT);
  EXPECT_EQ(ended.terminatedBy, SIGINT);
  ASSERT_FALSE(guarded.got().empty());
  EXPECT_EQ(guarded.got().back().bytes, padFailsafe());
  EXPECT_EQ(countOf(guarded.got(), padFailsafe()), 1u);
  holdsInOrder(ended.out, {"Following 127.0.0.1:",
                           "Sending the failsafe frame: axis2=1000, the other channels as last "
                           "forwarded"});
}

// Frames from a socket of the test's own bound to an address, as fast as it can send them, on a
// thread of its own from construction to destruction: a flood from another sender.
class Flood {
 public:
  Flood(const char* from, const char* to, Bytes frame)
      : fd_(socket(AF_INET, SOCK_DGRAM, 0)), frame_(std::move(frame)) {
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, from, &local.sin_addr);
    bind(fd_, reinterpret_cast<const sockaddr*>(&local), sizeof local);
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(kDestinationPort);
    inet_pton(AF_INET, to, &target.sin_addr);
    connect(fd_, reinterpret_cast<const sockaddr*>(&target), sizeof target);
    thread_ = std::thread([this] {
      std::array<iovec, 64> vectors{};
      std::array<mmsghdr, 64> messages{};
      for (std::size_t i = 0; i < messages.size(); ++i) {
        vectors[i] = {frame_.data(), frame_.size()};
        messages[i].msg_hdr.msg_iov = &vectors[i];
        messages[i].msg_hdr.msg_iovlen = 1;
      }
      while (!done_) {
        const int sent = sendmmsg(fd_, messages.data(), messages.size(), 0);
        sent_ += sent > 0 ? static_cast<std::uint64_t>(sent) : 0;
      }
    });
  }
  ~Flood() {
    done_ = true;
    thread_.join();
    close(fd_);
  }
  Flood(const Flood&) = delete;
  Flood& operator=(const Flood&) = delete;

  std::uint64_t sent() const { return sent_; }

 private:
  int fd_;
  Bytes frame_;
  std::atomic<bool> done_{false};
  std::atomic<std::uint64_t> sent_{0};
  std::thread thread_;
};

struct FloodCase {
  const char* what;
  const char* listen;
  const char* receiver;
  const char* flooder;
  bool keyed;  // the guard has --key, the sender's frames are proven, the flood's another key's
};

class Flooded : public ::testing::TestWithParam<FloodCase> {};

// Under a flood from another address that it refuses, the guard still forwards the sender it
// follows, sends the failsafe frame at its timeout and at its rate, and ends at once when stopped:
// a flood of frames from another sender, or, with --key, of frames that another key seals, each
// of which costs the guard a MAC. The bounds are plain ones, far from what a busy machine comes
// near; the benchmark has the figures.
TEST_P(Flooded, HoldsTheFailsafe) {
  const FloodCase& c = GetParam();
  const TestKeys keys;
  std::vector<std::string> options{"--failsafe", "axis2=1000"};
  std::vector<Bytes> frames(21, kPad);
  Bytes flooding = frameBytes(1999, 1999);
  if (c.keyed) {
    options.insert(options.end(), {"--key", keys.key.path()});
    std::vector<std::pair<Bytes, std::uint64_t>> counted;
    const std::uint64_t now = microsecondsNow();
    for (std::size_t i = 0; i < frames.size(); ++i) {
      counted.emplace_back(kPad, now + i);
    }
    frames = sealedByPython(keys.key.path(), counted);
    flooding = sealedByPython(keys.other.path(), {{flooding, now}})[0];
  }
  Guarded guarded(c.listen, c.receiver, options);
  ASSERT_TRUE(guarded.ready(c.listen));
  const TestSender sender(c.listen);
  sender.send(frames[0]);
  ASSERT_TRUE(c.keyed ? until(guarded, kPad, 1) : followed(guarded, sender, kPad));
  BackgroundProcess::Ended ended;
  {
    const Flood flood(c.flooder, c.listen, flooding);
    // Each of the sender's frames reaches the receiver while the flood goes on.
    std::size_t forwarded = countOf(guarded.got(), kPad);
    for (std::size_t i = 1; i < frames.size(); ++i) {
      sender.send(frames[i]);
      forwarded +=
          guarded.receiveUntil(
              [&](const std::vector<Datagram>& got) { return countOf(got, kPad) > forwarded; },
              std::chrono::seconds(1))
              ? 1
              : 0;
    }
    EXPECT_EQ(forwarded, countOf(guarded.got(), kPad));
    EXPECT_GE(forwarded, 20u) << "of the sender's frames were forwarded, the flood's first";
    // Then the sender goes silent: the failsafe frame at the timeout, and at 50 a second.
    ASSERT_TRUE(until(guarded, padFailsafe(), 25));
    EXPECT_GT(flood.sent(), 100000u) << "no flood to speak of";
    ended = guarded.stop();
  }
  EXPECT_FALSE(ended.killed);
  EXPECT_EQ(ended.terminatedBy, SIGTERM);
  EXPECT_LT(ended.afterSignal, std::chrono::seconds(1));
  const std::vector<Datagram>& got = guarded.got();
  std::size_t first = 0;
  while (first < got.size() && got[first].bytes != padFailsafe()) {
    ++first;
  }
  ASSERT_GT(first, 0u);
  ASSERT_LT(first + 25, got.size());
  const auto silence = got[first].arrival - got[first - 1].arrival;
  EXPECT_GE(silence, milliseconds(kTimeoutMs - 5));
  EXPECT_LT(silence, milliseconds(kTimeoutMs + 250));
  for (std::size_t i = first + 1; i < first + 25; ++i) {
    EXPECT_EQ(got[i].bytes, padFailsafe());
    EXPECT_LT(got[i].arrival - got[i - 1].arrival, milliseconds(100)) << "failsafe frame " << i;
  }
  EXPECT_EQ(got.back().bytes, padFailsafe());
}

INSTANTIATE_TEST_SUITE_P(Floods, Flooded,
                         ::testing::Values(FloodCase{"OfFrames", "127.20.11.15", "127.20.11.16",
                                                     "127.20.11.17", false},
                                           FloodCase{"OfAnotherKeysFrames", "127.20.11.20",
                                                     "127.20.11.21", "127.20.11.22", true}),
                         [](const auto& test) { return std::string(test.param.what); });

struct KeyedCase {
  const char* what;
  const char* listen;
  const char* receiver;
  // The datagram sent after a first proven frame of the pad (counter now), or before it where
  // first, of the frame given.
  std::function<Bytes(const TestKeys&, const Bytes& frame, std::uint64_t now)> datagram;
  bool first;
  std::string said;    // the refusal after "Not forwarded from 127.0.0.1:<port>: "; none: forwarded
  std::string counts;  // the end line's, "<bare> <cut> <not proven> <replayed> <off the clock>"
};

class Keyed : public ::testing::TestWithParam<KeyedCase> {};

// With --key the guard forwards, as the plain frame, only a frame that the key proves with a
// counter above the last it forwarded, a first one no more than a minute from its clock; each
// other datagram is said, counted by kind at the end, and never reaches the receiver.
TEST_P(Keyed, ForwardsOnlyWhatTheKeyProves) {
  const KeyedCase& c = GetParam();
  const TestKeys keys;
  Guarded guarded(c.listen, c.receiver, {"--key", keys.key.path()});
  ASSERT_TRUE(guarded.ready(c.listen));
  const TestSender sender(c.listen);
  const Bytes frame = frameBytes(1200, 1200);
  const std::uint64_t now = microsecondsNow();
  const Bytes datagram = c.datagram(keys, frame, now);
  const std::vector<Bytes> proven =
      sealedByPython(keys.key.path(), {{kPad, now}, {frameBytes(1300, 1300), now + 2}});
  // Each datagram goes once the one before it has been dealt with: the guard reads a sender it
  // follows from a socket of its own, so two sent back to back may be read in either order.
  const auto dealtWith = [&] {
    return c.said.empty() ? until(guarded, frame, 1) : guarded.said(": " + c.said + "\n");
  };
  if (c.first) {
    sender.send(datagram);
    ASSERT_TRUE(dealtWith());
  }
  sender.send(proven[0]);
  ASSERT_TRUE(until(guarded, kPad, 1));
  if (!c.first) {
    sender.send(datagram);
    ASSERT_TRUE(dealtWith());
  }
  sender.send(proven[1]);
  ASSERT_TRUE(until(guarded, frameBytes(1300, 1300), 1));
  const BackgroundProcess::Ended ended = guarded.stop();
  EXPECT_EQ(countOf(guarded.got(), frame), c.said.empty() ? 1u : 0u);
  EXPECT_EQ(countOf(guarded.got(), kPad), 1u);
  if (c.said.empty()) {
    EXPECT_EQ(ended.err, "");
  } else {
    holdsInOrder(ended.err, {"Not forwarded from 127.0.0.1:", ": " + c.said + "\n"});
    std::istringstream counts(c.counts);
    unsigned long long n[5] = {};
    counts >> n[0] >> n[1] >> n[2] >> n[3] >> n[4];
    holdsInOrder(ended.out, {"Refused for the key: " + std::to_string(n[0]) +
                             " without its trailer, " + std::to_string(n[1]) + " cut, " +
                             std::to_string(n[2]) + " not proven, " + std::to_string(n[3]) +
                             " replayed, " + std::to_string(n[4]) + " off the clock\n"});
  }
}

// The frame sealed with the key at the counter, a byte of it then flipped where at is set.
Bytes sealedAt(const TestKeys& keys, const Bytes& frame, std::uint64_t counter,
               std::size_t at = SIZE_MAX) {
  Bytes sealed = sealedByPython(keys.key.path(), {{frame, counter}})[0];
  if (at < sealed.size()) {
    sealed[at] ^= 0x10;
  }
  return sealed;
}

const std::string kNotProven = "a frame the key does not prove: another key's, or changed";
const std::string kOffTheClock =
    "a frame whose counter is over a minute off this clock: an old frame, or a sender's clock "
    "that is wrong";
constexpr std::uint64_t kMinutes2 = 120ull * 1000000;

INSTANTIATE_TEST_SUITE_P(
    Trailers, Keyed,
    ::testing::Values(
        KeyedCase{"Proven", "127.20.11.23", "127.20.11.24",
                  [](const TestKeys& keys, const Bytes& frame, std::uint64_t now) {
                    return sealedAt(keys, frame, now + 1);
                  },
                  false, "", ""},
        KeyedCase{"FrameChanged", "127.20.11.25", "127.20.11.26",
                  [](const TestKeys& keys, const Bytes& frame, std::uint64_t now) {
                    return sealedAt(keys, frame, now + 1, 5);
                  },
                  false, kNotProven, "0 0 1 0 0"},
        KeyedCase{"CounterChanged", "127.20.11.27", "127.20.11.28",
                  [](const TestKeys& keys, const Bytes& frame, std::uint64_t now) {
                    return sealedAt(keys, frame, now + 1, kFrameBytes + 1);
                  },
                  false, kNotProven, "0 0 1 0 0"},
        KeyedCase{"MacChanged", "127.20.11.29", "127.20.11.30",
                  [](const TestKeys& keys, const Bytes& frame, std::uint64_t now) {
                    return sealedAt(keys, frame, now + 1, kFrameBytes + 8 + 15);
                  },
                  false, kNotProven, "0 0 1 0 0"},
        KeyedCase{"AnotherKey", "127.20.11.31", "127.20.11.32",
                  [](const TestKeys& keys, const Bytes& frame, std::uint64_t now) {
                    return sealedByPython(keys.other.path(), {{frame, now + 1}})[0];
                  },
                  false, kNotProven, "0 0 1 0 0"},
        KeyedCase{"Cut", "127.20.11.33", "127.20.11.34",
                  [](const TestKeys& keys, const Bytes& frame, std::uint64_t now) {
                    Bytes cut = sealedAt(keys, frame, now + 1);
                    cut.pop_back();
                    return cut;
                  },
                  false, "71 bytes, no frame with its trailer", "0 1 0 0 0"},
        KeyedCase{"Bare", "127.20.11.35", "127.20.11.36",
                  [](const TestKeys&, const Bytes& frame, std::uint64_t) { return frame; }, false,
                  "a frame without the key's trailer", "1 0 0 0 0"},
        KeyedCase{"Replayed", "127.20.11.37", "127.20.11.38",
                  [](const TestKeys& keys, const Bytes& frame, std::uint64_t now) {
                    return sealedAt(keys, frame, now);  // the counter of the frame before it
                  },
                  false, "a frame whose counter was taken already, a replay", "0 0 0 1 0"},
        KeyedCase{"OldFirst", "127.20.11.39", "127.20.11.40",
                  [](const TestKeys& keys, const Bytes& frame, std::uint64_t now) {
                    return sealedAt(keys, frame, now - kMinutes2);
                  },
                  true, kOffTheClock, "0 0 0 0 1"},
        KeyedCase{"AheadFirst", "127.20.11.41", "127.20.11.42",
                  [](const TestKeys& keys, const Bytes& frame, std::uint64_t now) {
                    return sealedAt(keys, frame, now + kMinutes2);
                  },
                  true, kOffTheClock, "0 0 0 0 1"}),
    [](const auto& test) { return std::string(test.param.what); });

// With --key the guard follows the key, not an address: the key's frames from a new address (a
// roaming laptop, a new lease) keep the stream at once, and that is said.
TEST(Guard, FollowsTheKeyToANewAddress) {
  const TestKeys keys;
  Guarded guarded("127.20.11.43", "127.20.11.44", {"--key", keys.key.path()});
  ASSERT_TRUE(guarded.ready("127.20.11.43"));
  const std::uint64_t now = microsecondsNow();
  const std::vector<Bytes> proven =
      sealedByPython(keys.key.path(), {{kPad, now}, {frameBytes(1300, 1300), now + 1}});
  const TestSender before("127.20.11.43");
  const TestSender after("127.20.11.43");
  before.send(proven[0]);
  ASSERT_TRUE(until(guarded, kPad, 1));
  after.send(proven[1]);
  ASSERT_TRUE(until(guarded, frameBytes(1300, 1300), 1));
  const BackgroundProcess::Ended ended = guarded.stop();
  EXPECT_EQ(runsOf(guarded.got()), (std::vector<Bytes>{kPad, frameBytes(1300, 1300)}));
  holdsInOrder(ended.out, {"Following 127.0.0.1:", "The key's frames come from 127.0.0.1:",
                           " now, in place of 127.0.0.1:"});
  EXPECT_EQ(ended.err, "");
}

struct RefusedCase {
  const char* what;
  std::vector<std::string> arguments;
  std::string err;
};

class RefusedDestination : public ::testing::TestWithParam<RefusedCase> {};

// A destination the guard cannot serve is refused at the start, with the reason and status 1:
// one where what it sends would come back to it (it would follow its own failsafe frames), and a
// broadcast address, as it forwards to one receiver.
TEST_P(RefusedDestination, EndsTheGuardAtOnce) {
  RunOptions options;
  options.executable = JOYSTICK_UDP_GUARD;
  options.arguments = GetParam().arguments;
  const RunResult run = runProgram(options);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, GetParam().err);
}

const std::string kOwn = " there is the guard's own, so what it sends would come back to it\n";
const std::string kOneReceiver =
    "The guard forwards to one receiver: a broadcast address is no destination\n";

INSTANTIATE_TEST_SUITE_P(
    Destinations, RefusedDestination,
    ::testing::Values(RefusedCase{"ThisMachineOnItsPort",
                                  {"--failsafe", "axis2=1000", "127.0.0.1", "1066"},
                                  "Invalid address: 127.0.0.1: port 1066" + kOwn},
                      RefusedCase{
                          "ItsListeningAddressAndPort",
                          {"--listen", "127.20.11.19", "--port", "5501", "127.20.11.19", "5501"},
                          "Invalid address: 127.20.11.19: port 5501" + kOwn},
                      RefusedCase{"AllOnes",
                                  {"255.255.255.255", "5501"},
                                  "Invalid address: 255.255.255.255\n" + kOneReceiver},
                      RefusedCase{"ALocalNetworksBroadcast",
                                  {"127.255.255.255", "5501"},
                                  "Invalid address: 127.255.255.255\n" + kOneReceiver}),
    [](const auto& test) { return std::string(test.param.what); });

}  // namespace
