// --key through the built programs, checked against implementations that are not the programs'
// own: the sender's trailers by Python's hmac and hashlib (tests/e2e/trailer.py), its MAVLink
// signatures by node-mavlink (tests/mavlink/peer.mjs), which also plays the vehicle that answers
// signed or not and takes SETUP_SIGNING; the monitor's words for what it is shown; and key files
// that every program refuses at the start.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "e2e/MavlinkPeer.h"
#include "e2e/ProgramRunner.h"
#include "e2e/Trailers.h"
#include "support/Lines.h"
#include "support/TemporaryFile.h"
#include "support/TestPad.h"

using namespace joystick_udp;

namespace {

using Bytes = std::vector<unsigned char>;

// A state folder of the test's own, removed with what the programs put in it.
class StateFolder {
 public:
  StateFolder() {
    char name[] = "/tmp/joystick-udp-state-XXXXXX";
    path_ = mkdtemp(name) != nullptr ? name : "";
    EXPECT_FALSE(path_.empty());
  }
  ~StateFolder() { std::system(("rm -rf '" + path_ + "'").c_str()); }
  StateFolder(const StateFolder&) = delete;
  StateFolder& operator=(const StateFolder&) = delete;

  std::string setting() const { return "XDG_STATE_HOME=" + path_; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

struct RefusedKeyCase {
  const char* what;
  const char* executable;
  std::vector<std::string> before;  // the arguments before --key
  std::vector<std::string> after;   // and after it and the file
  std::function<void(const TemporaryFile&)> spoil;
  std::string why;  // after "Cannot use the key file <file>: "
};

class RefusedKey : public ::testing::TestWithParam<RefusedKeyCase> {};

// A key file that cannot be used ends each program at once with status 1, the file and the
// reason, before anything is sent or bound.
TEST_P(RefusedKey, EndsTheRunAtOnce) {
  const RefusedKeyCase& c = GetParam();
  const TemporaryFile file(std::string(kPassphrase) + "\n");
  file.setMode(0600);
  c.spoil(file);
  RunOptions options;
  options.executable = c.executable;
  options.arguments = c.before;
  options.arguments.insert(options.arguments.end(), {"--key", file.path()});
  options.arguments.insert(options.arguments.end(), c.after.begin(), c.after.end());
  options.environment = testPad(-1);
  options.receiveOn = "127.20.16.1";
  const RunResult run = runProgram(options);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  std::string why = c.why;
  if (const std::size_t at = why.find("<file>"); at != std::string::npos) {
    why.replace(at, 6, file.path());
  }
  EXPECT_EQ(run.err, "Cannot use the key file " + file.path() + ": " + why + "\n");
  EXPECT_TRUE(run.datagrams.empty());
}

void writeFile(const TemporaryFile& file, const std::string& bytes) {
  std::ofstream(file.path(), std::ios::binary | std::ios::trunc) << bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Files, RefusedKey,
    ::testing::Values(
        RefusedKeyCase{"SenderMissing",
                       JOYSTICK_UDP,
                       {},
                       {"127.20.16.1", "50"},
                       [](const TemporaryFile& file) { unlink(file.path().c_str()); },
                       "No such file or directory"},
        RefusedKeyCase{"SenderEmpty",
                       JOYSTICK_UDP,
                       {},
                       {"127.20.16.1", "50"},
                       [](const TemporaryFile& file) { writeFile(file, ""); },
                       "it is empty"},
        RefusedKeyCase{"SenderOthersMayRead",
                       JOYSTICK_UDP,
                       {},
                       {"127.20.16.1", "50"},
                       [](const TemporaryFile& file) { file.setMode(0644); },
                       "others may read or change it (mode 0644): chmod 600 <file> makes it its "
                       "owner's alone"},
        RefusedKeyCase{"SenderMavlinkNoPassphrase",
                       JOYSTICK_UDP,
                       {"--mavlink"},
                       {"127.20.16.1", "50"},
                       [](const TemporaryFile& file) { writeFile(file, "\nsecond line\n"); },
                       "its first line, the passphrase, is empty"},
        RefusedKeyCase{"GuardOthersMayRead",
                       JOYSTICK_UDP_GUARD,
                       {"--listen", "127.20.16.2"},
                       {"127.20.16.1", "5501"},
                       [](const TemporaryFile& file) { file.setMode(0640); },
                       "others may read or change it (mode 0640): chmod 600 <file> makes it its "
                       "owner's alone"},
        RefusedKeyCase{
            "MonitorNoText",
            JOYSTICK_UDP_MONITOR,
            {},
            {"127.20.16.1"},
            [](const TemporaryFile& file) { writeFile(file, std::string("pass\0word\n", 10)); },
            "this is no text: it holds a zero byte"}),
    [](const auto& test) { return std::string(test.param.what); });

// The sender on the test pad with --key and these options, to 127.20.16.x, stopped after so many
// datagrams.
RunResult keyedRun(const std::vector<std::string>& options, const char* address, std::uint16_t port,
                   std::size_t datagrams, const std::string& state) {
  RunOptions run;
  run.arguments = options;
  run.arguments.insert(run.arguments.end(), {address, "100"});
  run.environment = testPad(-1);
  run.environment.push_back(state);
  run.receiveOn = address;
  run.receivePort = port;
  run.signal = SIGTERM;
  run.signalAfterDatagrams = datagrams;
  return runProgram(run);
}

// Each datagram is the frame with a trailer that Python's HMAC proves with the key, and the
// counters rise from one datagram to the next, across two runs one right after the other too.
TEST(KeyedStream, EveryFrameCarriesItsProof) {
  const TestKeys keys;
  const StateFolder state;
  std::vector<Datagram> both;
  for (int run = 0; run < 2; ++run) {
    const RunResult ended =
        keyedRun({"--key", keys.key.path()}, "127.20.16.3", kDestinationPort, 20, state.setting());
    EXPECT_EQ(ended.terminatedBy, SIGTERM) << ended.err;
    EXPECT_NE(ended.out.find("Every frame proven with the key in " + keys.key.path() +
                             ": 72-byte datagrams, which joystick-udp-guard --key checks\n"),
              std::string::npos)
        << ended.out;
    ASSERT_GE(ended.datagrams.size(), 20u);
    both.insert(both.end(), ended.datagrams.begin(), ended.datagrams.end());
  }
  const std::vector<CheckedDatagram> checked = checkedByPython(keys.key.path(), both);
  ASSERT_EQ(checked.size(), both.size());
  const std::uint64_t now = microsecondsNow();
  for (std::size_t i = 0; i < checked.size(); ++i) {
    ASSERT_TRUE(checked[i].proven) << "datagram " << i << ": " << hexOf(both[i].bytes);
    EXPECT_EQ(both[i].bytes.size(), 72u);
    EXPECT_EQ(checked[i].frame, wireBytes(kTestPadFrame)) << "datagram " << i;
    EXPECT_LT(now - checked[i].counter, 60u * 1000000) << "a counter of the time";
    if (i > 0) {
      EXPECT_GT(checked[i].counter, checked[i - 1].counter) << "datagram " << i;
    }
  }
  EXPECT_FALSE(checkedByPython(keys.other.path(), {both.front()}).front().proven);
}

// With --mavlink, every message (heartbeat, override, the release at the end) is signed as the
// library signs, with the key, on link 0, at signing times that rise, across two runs one right
// after the other too; the time kept between them tells nothing of the key.
TEST(SignedMavlink, EveryMessageIsSignedWithTheKey) {
  const TestKeys keys;
  const StateFolder state;
  std::vector<Words> all;
  for (int run = 0; run < 2; ++run) {
    const RunResult ended =
        keyedRun({"--mavlink", "--key", keys.key.path()}, "127.20.16.4", 14550, 8, state.setting());
    EXPECT_EQ(ended.terminatedBy, SIGTERM) << ended.err;
    EXPECT_NE(ended.out.find("Every MAVLink message signed with the key in " + keys.key.path() +
                             "; what comes back taken only signed with it\n"),
              std::string::npos)
        << ended.out;
    const std::vector<Words> messages = readAndMadeAgain(ended.datagrams, keys.key.path());
    ASSERT_GE(messages.size(), 8u);
    EXPECT_EQ(messages.front().at("msg"), "HEARTBEAT");
    EXPECT_EQ(messages.back().at("msg"), "RC_CHANNELS_OVERRIDE");
    EXPECT_EQ(messages.back().at(chan(1)), "0") << "the release";
    all.insert(all.end(), messages.begin(), messages.end());
  }
  for (std::size_t i = 0; i < all.size(); ++i) {
    ASSERT_EQ(all[i].at("signature"), "good") << "message " << i;
    EXPECT_EQ(all[i].at("link"), "0");
    if (i > 0) {
      EXPECT_GT(std::stoull(all[i].at("timestamp")), std::stoull(all[i - 1].at("timestamp")))
          << "message " << i;
    }
  }
  const std::string kept = commandOutput("cat '" + state.path() + "'/joystick-udp/*", "");
  EXPECT_FALSE(kept.empty());
  EXPECT_EQ(kept.find(kPassphrase), std::string::npos);
}

// A vehicle of the library's making that answers on 127.20.16.x:14550 with these options.
std::vector<std::string> vehicle(const char* address, const std::vector<std::string>& options) {
  std::vector<std::string> all{NODE,    MAVLINK_PEER, "listen", address,
                               "14550", "vehicle",    "1/1/2/3"};
  all.insert(all.end(), options.begin(), options.end());
  return all;
}

struct ReplyCase {
  const char* what;
  const char* address;
  std::vector<std::string> vehicle;  // its signing options, of the key files (<key>, <other>)
  std::string said;                  // the line the sender says of it
  bool taken;                        // whether the vehicle is taken: "answers"
};

class Replies : public ::testing::TestWithParam<ReplyCase> {};

// What comes back is taken only when it is signed with the key and fresh; anything else is said
// as not taken, and never makes the vehicle one that answers.
TEST_P(Replies, AreTakenOnlySignedWithTheKey) {
  const ReplyCase& c = GetParam();
  const TestKeys keys;
  const StateFolder state;
  std::vector<std::string> options;
  for (const std::string& option : c.vehicle) {
    options.push_back(option == "<key>"     ? keys.key.path()
                      : option == "<other>" ? keys.other.path()
                                            : option);
  }
  BackgroundProcess peer(vehicle(c.address, options));
  ASSERT_TRUE(peer.waitForText("listening on"));
  std::vector<std::string> environment = testPad(-1);
  environment.push_back(state.setting());
  BackgroundProcess sender({JOYSTICK_UDP, "--mavlink", "--key", keys.key.path(), c.address, "50"},
                           BackgroundProcess::Output::Read, withVirtualJoysticks(environment));
  ASSERT_TRUE(sender.waitForText(c.taken ? c.said : "Every MAVLink message signed"));
  const BackgroundProcess::Ended ended = [&] {
    if (!c.taken) {
      // The refusal is the sender's verdict on the vehicle's first heartbeat, which would have
      // made it the vehicle that answers.
      EXPECT_TRUE(sender.waitForText(c.said, true));
    }
    return sender.stop(SIGTERM);
  }();
  peer.stop(SIGTERM);
  EXPECT_EQ(ended.terminatedBy, SIGTERM);
  const bool answered = ended.out.find("MAVLink vehicle 1/1 answers") != std::string::npos;
  EXPECT_EQ(answered, c.taken) << ended.out;
  if (!c.taken) {
    EXPECT_NE(ended.err.find("Not taken from " + std::string(c.address) + ":14550: " + c.said),
              std::string::npos)
        << ended.err;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Vehicles, Replies,
    ::testing::Values(ReplyCase{"SignedWithTheKey",
                                "127.20.16.5",
                                {"signs", "<key>"},
                                "MAVLink vehicle 1/1 answers: quadrotor, ArduPilot\n",
                                true},
                      ReplyCase{
                          "Unsigned", "127.20.16.6", {}, "an unsigned MAVLink message", false},
                      ReplyCase{"SignedWithAnotherKey",
                                "127.20.16.7",
                                {"signs", "<other>"},
                                "a MAVLink message signed with another key, or changed",
                                false},
                      ReplyCase{"Old",
                                "127.20.16.8",
                                {"signs", "<key>", "behind", "120"},
                                "a MAVLink message signed over a minute before this clock",
                                false}),
    [](const auto& test) { return std::string(test.param.what); });

// A heartbeat sent twice, the same bytes, is taken once: the copy is a replay, and said.
TEST(SignedMavlink, TakesAReplayedMessageOnce) {
  const TestKeys keys;
  const StateFolder state;
  BackgroundProcess peer(vehicle("127.20.16.9", {"signs", keys.key.path(), "repeat", "yes"}));
  ASSERT_TRUE(peer.waitForText("listening on"));
  std::vector<std::string> environment = testPad(-1);
  environment.push_back(state.setting());
  BackgroundProcess sender(
      {JOYSTICK_UDP, "--mavlink", "--key", keys.key.path(), "127.20.16.9", "50"},
      BackgroundProcess::Output::Read, withVirtualJoysticks(environment));
  ASSERT_TRUE(sender.waitForText("MAVLink vehicle 1/1 answers: quadrotor, ArduPilot\n"));
  ASSERT_TRUE(sender.waitForText(
      "Not taken from 127.20.16.9:14550: a MAVLink message signed at a time already taken, a "
      "replay",
      true));
  EXPECT_EQ(sender.stop(SIGTERM).terminatedBy, SIGTERM);
  peer.stop(SIGTERM);
}

struct SetupCase {
  const char* what;
  const char* address;
  std::vector<std::string> vehicle;  // the vehicle's options beyond its ids
  std::vector<std::string> options;  // the sender's, before --setup-signing's word and the address
  int status;
  std::string out;  // the lines, each after its "MAVLink vehicle 1/1 " or "Sent ..." start
  std::string err;
};

class SigningSetup : public ::testing::TestWithParam<SetupCase> {};

// --setup-signing gives the vehicle the key in SETUP_SIGNING, over UDP or TCP, and says whether
// it then answers signed with it: status 0 when it does, 1 when it does not.
TEST_P(SigningSetup, SaysWhetherTheVehicleTookTheKey) {
  const SetupCase& c = GetParam();
  const TestKeys keys;
  const StateFolder state;
  std::vector<std::string> peerOptions = c.vehicle;
  peerOptions.insert(peerOptions.end(), {"key", keys.key.path()});
  const bool tcp = std::find(c.options.begin(), c.options.end(), "tcp") != c.options.end();
  std::vector<std::string> all{NODE,      MAVLINK_PEER, "listen", c.address, tcp ? "5760" : "14550",
                               "vehicle", "1/1/2/3"};
  all.insert(all.end(), peerOptions.begin(), peerOptions.end());
  BackgroundProcess peer(all);
  ASSERT_TRUE(peer.waitForText("listening on"));
  RunOptions run;
  run.executable = JOYSTICK_UDP;
  run.arguments = {"--mavlink", "--key", keys.key.path()};
  run.arguments.insert(run.arguments.end(), c.options.begin(), c.options.end());
  run.arguments.push_back(c.address);
  run.environment = {state.setting()};
  const RunResult ended = runProgram(run);
  const BackgroundProcess::Ended got = peer.stop(SIGTERM);
  EXPECT_EQ(ended.status, c.status) << ended.out << ended.err;
  const std::vector<std::string> lines = linesOf(ended.out);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front().rfind("Sent SETUP_SIGNING to MAVLink vehicle 1/1: the key, and its "
                                "signing time from ",
                                0),
            0u)
      << ended.out;
  EXPECT_EQ(ended.out.substr(ended.out.find('\n') + 1), c.out);
  EXPECT_EQ(ended.err, c.err);
  // What the vehicle got is the library's SETUP_SIGNING, with the key's own bytes.
  EXPECT_NE(got.out.find("msg=SETUP_SIGNING"), std::string::npos) << got.out;
  EXPECT_EQ(got.out.find("crc=bad"), std::string::npos);
  EXPECT_EQ(got.out.find(kPassphrase), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Links, SigningSetup,
    ::testing::Values(
        SetupCase{"OverUdp",
                  "127.20.16.10",
                  {"takes-setup", "yes"},
                  {"--setup-signing"},
                  0,
                  "MAVLink vehicle 1/1 answers signed with the key: signing is set up\n",
                  ""},
        SetupCase{"OverTcp",
                  "127.20.16.11",
                  {"takes-setup", "yes", "tcp", "yes"},
                  {"--setup-signing", "tcp", "--port", "5760"},
                  0,
                  "MAVLink vehicle 1/1 answers signed with the key: signing is set up\n",
                  ""},
        SetupCase{"NotTaken",
                  "127.20.16.12",
                  {},
                  {"--setup-signing"},
                  1,
                  "",
                  "MAVLink vehicle 1/1 still answers unsigned: it did not take the key "
                  "(ArduPilot takes it only while disarmed, and on its first link)\n"}),
    [](const auto& test) { return std::string(test.param.what); });

// The part of a monitor line after its time and sender.
std::string afterSender(const std::string& line) {
  const std::size_t first = line.find(' ');
  return line.substr(line.find(' ', first + 1) + 1);
}

// The frame's values as the monitor shows them: the first, then 1500s.
std::string shownValues(std::uint16_t first) {
  std::string values = std::to_string(first);
  for (std::size_t i = 1; i < kFrameChannels; ++i) {
    values += " 1500";
  }
  return values;
}

struct ShownFrame {
  Bytes datagram;
  std::uint16_t first;  // its first channel's value
  const char* keyed;    // the word after it with --key
  const char* unkeyed;  // and without
};

// The monitor says of each frame whether the key proves it; without a key, it shows the channels
// of a frame with a trailer and says the trailer is not checked.
TEST(KeyedMonitor, SaysWhatTheKeyProves) {
  const TestKeys keys;
  const std::uint64_t now = microsecondsNow();
  const std::vector<Bytes> sealed = sealedByPython(
      keys.key.path(), {{frameBytes(1100, 1500), now}, {frameBytes(1200, 1500), now + 1}});
  const Bytes other = sealedByPython(keys.other.path(), {{frameBytes(1300, 1500), now + 2}})[0];
  Bytes changed = sealed[1];
  changed[0] ^= 0x01;
  const std::vector<ShownFrame> frames{
      {sealed[0], 1100, " proven", " trailer not checked"},
      {sealed[1], 1200, " proven", " trailer not checked"},
      {sealed[1], 1200, " replayed", " trailer not checked"},
      {other, 1300, " not proven", " trailer not checked"},
      {changed, 1201, " not proven", " trailer not checked"},
      {frameBytes(1400, 1500), 1400, " no trailer", ""},
  };
  for (const bool keyed : {true, false}) {
    std::vector<std::string> command{JOYSTICK_UDP_MONITOR};
    if (keyed) {
      command.insert(command.end(), {"--key", keys.key.path()});
    }
    command.push_back("127.20.16.13");
    BackgroundProcess monitor(command);
    ASSERT_TRUE(monitor.waitUntilBound("127.20.16.13"));
    for (const ShownFrame& frame : frames) {
      sendRaw("127.20.16.13", frame.datagram);
    }
    ASSERT_TRUE(monitor.waitForLines(frames.size()));
    const BackgroundProcess::Ended ended = monitor.stop(SIGTERM);
    const std::vector<std::string> lines = linesOf(ended.out);
    ASSERT_EQ(lines.size(), frames.size()) << ended.out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      EXPECT_EQ(afterSender(lines[i]),
                shownValues(frames[i].first) + (keyed ? frames[i].keyed : frames[i].unkeyed))
          << "datagram " << i << (keyed ? " with the key" : " without");
    }
  }
}

// With --mavlink and --key the monitor says of each message whether it is signed with the key,
// with another, or not at all.
TEST(KeyedMonitor, SaysHowEachMessageIsSigned) {
  const TestKeys keys;
  BackgroundProcess monitor(
      {JOYSTICK_UDP_MONITOR, "--mavlink", "--key", keys.key.path(), "127.20.16.14"});
  ASSERT_TRUE(monitor.waitUntilBound("127.20.16.14", 14550));
  const auto encoded = [](const std::string& how) {
    return bytesOfHex(commandOutput(std::string("'") + NODE + "' '" + MAVLINK_PEER + "' " + how +
                                        " type=2 autopilot=3 baseMode=0 customMode=0 "
                                        "systemStatus=4 mavlinkVersion=3",
                                    ""));
  };
  // The library's signing time now, so that the first is fresh.
  const std::string time = std::to_string((microsecondsNow() - 1420070400000000ull) / 10);
  const std::vector<std::pair<Bytes, std::string>> sent{
      {encoded("encode-signed HEARTBEAT 1/1 1 '" + keys.key.path() + "' 0 " + time), " signed"},
      {encoded("encode-signed HEARTBEAT 1/1 2 '" + keys.other.path() + "' 0 " + time),
       " signed with another key"},
      {encoded("encode HEARTBEAT 1/1 3"), " unsigned"},
  };
  for (const auto& [bytes, word] : sent) {
    ASSERT_FALSE(bytes.empty());
    sendRaw("127.20.16.14", bytes, 14550);
  }
  ASSERT_TRUE(monitor.waitForLines(sent.size()));
  const std::vector<std::string> lines = linesOf(monitor.stop(SIGTERM).out);
  ASSERT_EQ(lines.size(), sent.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].substr(lines[i].find(": type")), ": type 2 autopilot 3" + sent[i].second)
        << lines[i];
  }
}

}  // namespace
