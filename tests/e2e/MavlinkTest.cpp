// --mavlink through the built programs, checked against node-mavlink, an implementation of the
// protocol that is not the program's own (tests/mavlink/peer.mjs): every message the sender sends
// is read by it and made again by it from what it read, byte for byte, and overrides only what an
// input feeds; a vehicle of its making answers the sender, speaks to it first, in MAVLink 1 too,
// packed, from a new port after a restart and from a broadcast's network; the monitor reads its
// messages.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/MavlinkPeer.h"
#include "e2e/ProgramRunner.h"
#include "e2e/SenderLines.h"
#include "frame/ChannelFrame.h"
#include "support/Lines.h"
#include "support/TemporaryFile.h"
#include "support/TestPad.h"

using namespace joystick_udp;

namespace {

// The channels the test pad feeds: its 3 axes and its 5 buttons.
constexpr ChannelMask kTestPadFed = firstChannels(3) | (firstChannels(13) & ~firstChannels(8));

// A run of the sender with --mavlink and these arguments after it, the test pad plugged in,
// received at the address's port 14550 and stopped by SIGTERM when the caller says.
RunOptions mavlinkRun(const std::vector<std::string>& after, const char* address) {
  RunOptions options;
  options.arguments = {"--mavlink"};
  options.arguments.insert(options.arguments.end(), after.begin(), after.end());
  options.environment = testPad(-1);
  options.receiveOn = address;
  options.receivePort = 14550;
  options.signal = SIGTERM;
  return options;
}

struct MessageCase {
  const char* what;
  std::vector<std::string> options;  // after --mavlink
  std::string frequency;
  std::function<void(const std::vector<Words>& all)> check;
};

class Messages : public ::testing::TestWithParam<MessageCase> {};

// The test pad streamed with --mavlink and stopped: a heartbeat of a ground station first, then
// the frames, each as the library reads it and makes it again, with one sequence counter for
// all, and the row's last message.
TEST_P(Messages, AreWhatTheLibraryMakes) {
  const MessageCase& c = GetParam();
  std::vector<std::string> after = c.options;
  after.insert(after.end(), {"127.20.14.1", c.frequency});
  RunOptions options = mavlinkRun(after, "127.20.14.1");
  options.signalAfterDatagrams = 6;
  const RunResult run = runProgram(options);
  EXPECT_EQ(run.terminatedBy, SIGTERM) << run.err;
  const std::vector<Words> all = readAndMadeAgain(run.datagrams);
  ASSERT_GE(all.size(), 6u);
  for (std::size_t i = 0; i < all.size(); ++i) {
    EXPECT_EQ(std::stoi(all[i].at("seq")), static_cast<int>(i % 256)) << "message " << i;
  }
  const Words& heartbeat = all.front();
  EXPECT_EQ(heartbeat.at("msg"), "HEARTBEAT");
  EXPECT_EQ(heartbeat.at("type"), "6");
  EXPECT_EQ(heartbeat.at("autopilot"), "8");
  EXPECT_EQ(heartbeat.at("systemStatus"), "4");
  EXPECT_EQ(heartbeat.at("mavlinkVersion"), "3");
  c.check(all);
}

// The override of the test pad's frame, and its channels as the row has them: each frame's
// channel of so many that an input feeds, the rest left alone.
void overridesOf(const std::vector<Words>& all, int carried, const std::string& system = "1",
                 const std::string& component = "1") {
  const std::vector<Words> overrides = named(all, "RC_CHANNELS_OVERRIDE");
  ASSERT_GE(overrides.size(), 3u);
  for (std::size_t i = 0; i + 1 < overrides.size(); ++i) {
    const Words& frame = overrides[i];
    EXPECT_EQ(frame.at("sys"), all.front().at("sys"));
    EXPECT_EQ(frame.at("targetSystem"), system);
    EXPECT_EQ(frame.at("targetComponent"), component);
    for (int number = 1; number <= 18; ++number) {
      const std::string wanted =
          number <= carried && carries(kTestPadFed, number - 1)
              ? std::to_string(kTestPadFrame[static_cast<std::size_t>(number - 1)])
              : (number <= 8 ? "65535" : "0");
      EXPECT_EQ(frame.at(chan(number)), wanted) << "override " << i << ", chan" << number;
    }
  }
}

// The channels of an override as a pattern, chan1 first: 'v' a value, 'r' released, '-' left
// alone.
std::string patternOf(const Words& override) {
  std::string pattern;
  for (int number = 1; number <= 18; ++number) {
    const std::string& value = override.at(chan(number));
    const bool low = number <= 8;
    pattern += value == (low ? "65535" : "0") ? '-' : value == (low ? "0" : "65534") ? 'r' : 'v';
  }
  return pattern;
}

// The last message releases the channels overridden, and leaves the others alone: those the
// datagram does not carry, and those no input fed.
void releasedLast(const std::vector<Words>& all, int carried) {
  const Words& last = all.back();
  ASSERT_EQ(last.at("msg"), "RC_CHANNELS_OVERRIDE");
  for (int number = 1; number <= 18; ++number) {
    const bool low = number <= 8;
    const std::string wanted = number <= carried && carries(kTestPadFed, number - 1)
                                   ? (low ? "0" : "65534")
                                   : (low ? "65535" : "0");
    EXPECT_EQ(last.at(chan(number)), wanted) << "chan" << number;
  }
}

// MANUAL_CONTROL of the test pad: roll full left (axis0 at 1000), pitch centred, thrust at 999
// (axis2 at 1999), no yaw (the pad has no axis3), buttons 0 and 2 pressed. At the end its release,
// every axis INT16_MAX; with the failsafe, its frame: thrust 0, and the other axes released.
void manualControls(const std::vector<Words>& all, bool failsafeLast) {
  const std::vector<Words> controls = named(all, "MANUAL_CONTROL");
  ASSERT_GE(controls.size(), 3u);
  for (std::size_t i = 0; i + 1 < controls.size(); ++i) {
    EXPECT_EQ(controls[i].at("y"), "-1000");
    EXPECT_EQ(controls[i].at("x"), "0");
    EXPECT_EQ(controls[i].at("z"), "999");
    EXPECT_EQ(controls[i].at("r"), "32767");
    EXPECT_EQ(controls[i].at("buttons"), "5");
    EXPECT_EQ(controls[i].at("target"), "1");
  }
  const Words& last = all.back();
  EXPECT_EQ(last.at("msg"), "MANUAL_CONTROL");
  EXPECT_EQ(last.at("x"), "32767");
  EXPECT_EQ(last.at("y"), "32767");
  EXPECT_EQ(last.at("z"), failsafeLast ? "0" : "32767");
  EXPECT_EQ(last.at("r"), "32767");
  EXPECT_EQ(last.at("buttons"), "0");
}

INSTANTIATE_TEST_SUITE_P(
    Rows, Messages,
    ::testing::Values(
        MessageCase{"OverrideOfEighteen",
                    {},
                    "50",
                    [](const std::vector<Words>& all) {
                      overridesOf(all, 18);
                      releasedLast(all, 18);
                    }},
        MessageCase{"OverrideOfEight",
                    {"--channels", "8"},
                    "50",
                    [](const std::vector<Words>& all) {
                      overridesOf(all, 8);
                      releasedLast(all, 8);
                    }},
        MessageCase{"OverrideOfSixteen",
                    {"--channels", "16"},
                    "1000",
                    [](const std::vector<Words>& all) {
                      overridesOf(all, 16);
                      releasedLast(all, 16);
                    }},
        MessageCase{"OwnIdsAndTarget",
                    {"--mavlink-id", "42/7", "--mavlink-target", "3/0"},
                    "50",
                    [](const std::vector<Words>& all) {
                      for (const Words& message : all) {
                        EXPECT_EQ(message.at("sys"), "42");
                        EXPECT_EQ(message.at("comp"), "7");
                      }
                      overridesOf(all, 18, "3", "0");
                    }},
        // The failsafe's channel at its value, the others that were taken released.
        MessageCase{"FailsafeLastAsAnOverride",
                    {"--failsafe", "axis2=1000"},
                    "50",
                    [](const std::vector<Words>& all) {
                      const Words& last = all.back();
                      EXPECT_EQ(last.at("msg"), "RC_CHANNELS_OVERRIDE");
                      EXPECT_EQ(patternOf(last), "rrv-----rrrrr-----");
                      EXPECT_EQ(last.at(chan(3)), "1000");
                      EXPECT_EQ(named(all, "RC_CHANNELS_OVERRIDE").size(), all.size() - 1)
                          << "a heartbeat, the frames and the failsafe frame: no release";
                    }},
        MessageCase{"OnChange",
                    {"--on-change"},
                    "100",
                    [](const std::vector<Words>& all) {
                      overridesOf(all, 18);
                      releasedLast(all, 18);
                    }},
        MessageCase{"ManualControl",
                    {"manual"},
                    "50",
                    [](const std::vector<Words>& all) { manualControls(all, false); }},
        MessageCase{"ManualControlWithAFailsafe",
                    {"manual", "--failsafe", "axis2=1000"},
                    "50",
                    [](const std::vector<Words>& all) { manualControls(all, true); }}),
    [](const auto& test) { return std::string(test.param.what); });

struct InputCase {
  const char* what;
  std::vector<std::string> arguments;    // before the address and frequency
  std::vector<std::string> environment;  // the virtual pads
  std::string pattern;                   // the overrides' channels (patternOf)
  std::string profile;                   // --profile's text, if any
};

class PilotsInputs : public ::testing::TestWithParam<InputCase> {};

// A channel that no input feeds is never overridden, whatever the layout: it stays the vehicle's
// radio's. A profile's constant is an input; a replay's channels are those its recording holds.
TEST_P(PilotsInputs, AreAllThatIsOverridden) {
  const InputCase& c = GetParam();
  const TemporaryFile profile(c.profile);
  std::vector<std::string> after = c.arguments;
  if (!c.profile.empty()) {
    after.insert(after.end(), {"--profile", profile.path()});
  }
  after.insert(after.end(), {"127.20.14.11", "50"});
  RunOptions options = mavlinkRun(after, "127.20.14.11");
  options.environment = c.environment;
  options.signalAfterDatagrams = 5;
  const RunResult run = runProgram(options);
  EXPECT_EQ(run.terminatedBy, SIGTERM) << run.err;
  const std::vector<Words> overrides =
      named(readAndMadeAgain(run.datagrams), "RC_CHANNELS_OVERRIDE");
  ASSERT_GE(overrides.size(), 3u) << run.err;
  for (std::size_t i = 0; i + 1 < overrides.size(); ++i) {
    EXPECT_EQ(patternOf(overrides[i]), c.pattern) << "override " << i;
  }
  // The release gives back what was overridden, and only that.
  std::string released = c.pattern;
  std::replace(released.begin(), released.end(), 'v', 'r');
  EXPECT_EQ(patternOf(overrides.back()), released);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, PilotsInputs,
    ::testing::Values(InputCase{"FourAxesFourButtons",
                                {},
                                {"VJOY_DEVICES=" + pad(4, 4, 0, "Pad")},
                                "vvvv----vvvv------",
                                ""},
                      // The gamepad layout of a pad with 4 axes and 10 buttons: no triggers,
                      // buttons A to right stick.
                      InputCase{"GamepadLayout",
                                {"--gamepad"},
                                {"VJOY_DEVICES=" + pad(4, 10, 0, "Pad"), "VJOY_GAMEPAD=1"},
                                "vvvv----vvvvvvvvvv",
                                ""},
                      InputCase{"HatsInTheAxesChannels",
                                {"--hats"},
                                {"VJOY_DEVICES=" + pad(2, 0, 1, "Pad")},
                                "vvvv--------------",
                                ""},
                      // The pedals are optional and absent: their line feeds nothing; a constant is
                      // sent, and the channels no line gives are the stick's own.
                      InputCase{"ProfileWithAnAbsentController",
                                {},
                                {"VJOY_DEVICES=" + pad(2, 2, 0, "Stick")},
                                "vv-v----vv------v-",
                                "controller stick = Stick\ncontroller pedals optional = Pedals\n"
                                "axis2 = pedals.axis0\naxis3 = 1500\nbutton8 = stick.button0\n"},
                      InputCase{"ReplayOfEightChannels",
                                {"--replay", RECORDINGS "/steps.csv", "--loop"},
                                {},
                                "vvvvvvvv----------",
                                ""}),
    [](const auto& test) { return std::string(test.param.what); });

struct NotLiveCase {
  const char* what;
  std::vector<std::string> arguments;  // after --mavlink, before the address
  std::string message;                 // what goes out besides the heartbeat, or ""
  std::function<void(const Words& message)> check;
};

class NotLiveMessages : public ::testing::TestWithParam<NotLiveCase> {};

// Before a controller only the heartbeat goes out, unless --failsafe names values: then those
// alone are overridden, every other channel left to the vehicle's radio, up to the stop.
TEST_P(NotLiveMessages, SendOnlyTheChosenValues) {
  const NotLiveCase& c = GetParam();
  std::vector<std::string> after = c.arguments;
  after.insert(after.end(), {"--reconnect", "--device", "none such", "127.20.14.12", "50"});
  RunOptions options = mavlinkRun(after, "127.20.14.12");
  options.signalWhen = [](const std::string&, const std::vector<Datagram>& got) {
    return std::count_if(got.begin(), got.end(), [](const Datagram& datagram) {
             return datagram.bytes.size() > 7 && datagram.bytes[7] == 0;  // a heartbeat
           }) >= 2;
  };
  const RunResult run = runProgram(options);
  EXPECT_EQ(run.terminatedBy, SIGTERM) << run.err;
  const std::vector<Words> all = readAndMadeAgain(run.datagrams);
  std::size_t others = 0;
  for (const Words& message : all) {
    if (message.at("msg") == "HEARTBEAT") {
      continue;
    }
    ++others;
    EXPECT_EQ(message.at("msg"), c.message);
    c.check(message);
  }
  if (c.message.empty()) {
    EXPECT_EQ(others, 0u);
  } else {
    EXPECT_GE(others, 20u) << "at the rate, for a second";
  }
}

INSTANTIATE_TEST_SUITE_P(Failsafes, NotLiveMessages,
                         ::testing::Values(NotLiveCase{"Quiet", {}, "", [](const Words&) {}},
                                           NotLiveCase{"Values",
                                                       {"--failsafe", "axis2=1000,button1=2000"},
                                                       "RC_CHANNELS_OVERRIDE",
                                                       [](const Words& message) {
                                                         EXPECT_EQ(patternOf(message),
                                                                   "--v------v--------");
                                                         EXPECT_EQ(message.at(chan(3)), "1000");
                                                         EXPECT_EQ(message.at(chan(10)), "2000");
                                                       }},
                                           NotLiveCase{"ManualValues",
                                                       {"manual", "--failsafe", "axis2=1000"},
                                                       "MANUAL_CONTROL",
                                                       [](const Words& message) {
                                                         EXPECT_EQ(message.at("z"), "0");
                                                         EXPECT_EQ(message.at("x"), "32767");
                                                         EXPECT_EQ(message.at("y"), "32767");
                                                         EXPECT_EQ(message.at("r"), "32767");
                                                       }}),
                         [](const auto& test) { return std::string(test.param.what); });

// One sequence counter for every message, wrapping from 255 to 0.
TEST(Mavlink, SequenceWraps) {
  RunOptions options;
  options.arguments = {"--mavlink", "127.20.14.2", "2000"};
  options.environment = testPad(-1);
  options.receiveOn = "127.20.14.2";
  options.receivePort = 14550;
  options.signal = SIGTERM;
  options.signalAfterDatagrams = 600;
  const RunResult run = runProgram(options);
  const std::vector<Words> all = readAndMadeAgain(run.datagrams);
  ASSERT_GT(all.size(), 512u);
  for (std::size_t i = 0; i < all.size(); ++i) {
    ASSERT_EQ(std::stoi(all[i].at("seq")), static_cast<int>(i % 256)) << "message " << i;
  }
}

struct BeatCase {
  const char* what;
  std::vector<std::string> options;  // the rest of the command line
};

class Heartbeats : public ::testing::TestWithParam<BeatCase> {};

// A heartbeat a second whatever the frames do: at 1 Hz, back to back, at rest on change, and
// while --reconnect waits for a controller that never comes.
TEST_P(Heartbeats, ComeOnceASecond) {
  RunOptions options;
  options.arguments = {"--mavlink"};
  options.arguments.insert(options.arguments.end(), GetParam().options.begin(),
                           GetParam().options.end());
  options.environment = testPad(-1);
  options.receiveOn = "127.20.14.3";
  options.receivePort = 14550;
  options.arrivalsOnly = false;
  options.signal = SIGTERM;
  options.signalWhen = [](const std::string&, const std::vector<Datagram>& got) {
    std::size_t heartbeats = 0;
    for (const Datagram& datagram : got) {
      heartbeats += datagram.bytes.size() > 7 && datagram.bytes[7] == 0 ? 1 : 0;  // message id 0
    }
    return heartbeats >= 3;
  };
  const RunResult run = runProgram(options);
  std::vector<std::chrono::nanoseconds> beats;
  for (const Datagram& datagram : run.datagrams) {
    if (datagram.bytes.size() > 7 && datagram.bytes[7] == 0) {
      beats.push_back(datagram.arrival);
    }
  }
  ASSERT_GE(beats.size(), 3u);
  for (std::size_t i = 1; i < beats.size(); ++i) {
    EXPECT_GE(beats[i] - beats[i - 1], std::chrono::milliseconds(900)) << "heartbeat " << i;
    EXPECT_LE(beats[i] - beats[i - 1], std::chrono::milliseconds(1500)) << "heartbeat " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rates, Heartbeats,
    ::testing::Values(BeatCase{"OneHertz", {"127.20.14.3", "1"}},
                      BeatCase{"BackToBack", {"127.20.14.3", "2000"}},
                      BeatCase{"OnChangeAtRest", {"--on-change", "127.20.14.3", "1"}},
                      BeatCase{"WaitingForAController",
                               {"--reconnect", "--device", "none such", "127.20.14.3", "50"}}),
    [](const auto& test) { return std::string(test.param.what); });

// An unplug ends the run with the release, as a stop does.
TEST(Mavlink, ReleasesTheChannelsAtAnUnplug) {
  RunOptions options;
  options.arguments = {"--mavlink", "127.20.14.4", "50"};
  options.environment = testPad(3);
  options.receiveOn = "127.20.14.4";
  options.receivePort = 14550;
  const RunResult run = runProgram(options);
  EXPECT_EQ(run.status, 0) << run.err;
  const std::vector<Words> all = readAndMadeAgain(run.datagrams);
  ASSERT_GE(all.size(), 3u);
  releasedLast(all, 18);
}

// A vehicle of the library's making (tests/mavlink/peer.mjs), answering whoever speaks to it with
// its heartbeat, once a second; it prints a line for each message it gets. More of the peer's
// options (version 1, packed yes) may follow.
class Vehicle {
 public:
  Vehicle(const char* address, std::uint16_t port, const std::string& vehicle,
          const std::string& speakTo = "", const std::vector<std::string>& more = {})
      : peer_(arguments(address, port, vehicle, speakTo, more)) {}
  bool ready() { return peer_.waitForText("listening on"); }
  bool waitForText(const std::string& text) { return peer_.waitForText(text); }
  BackgroundProcess::Ended stop() { return peer_.stop(SIGTERM); }

 private:
  static std::vector<std::string> arguments(const char* address, std::uint16_t port,
                                            const std::string& vehicle, const std::string& speakTo,
                                            const std::vector<std::string>& more) {
    std::vector<std::string> all{NODE,      MAVLINK_PEER, "listen", address, std::to_string(port),
                                 "vehicle", vehicle};
    if (!speakTo.empty()) {
      all.insert(all.end(), {"speak-to", speakTo});
    }
    all.insert(all.end(), more.begin(), more.end());
    return all;
  }
  BackgroundProcess peer_;
};

// A vehicle that answers is said once, and becomes the target of the overrides.
TEST(Mavlink, TakesTheVehicleThatAnswersAsTheTarget) {
  Vehicle vehicle("127.20.14.5", 14550, "1/7/2/3");
  ASSERT_TRUE(vehicle.ready());
  BackgroundProcess sender({JOYSTICK_UDP, "--mavlink", "127.20.14.5", "50"},
                           BackgroundProcess::Output::Read, withVirtualJoysticks(testPad(-1)));
  ASSERT_TRUE(sender.waitForText("MAVLink vehicle 1/7 answers: quadrotor, ArduPilot\n"));
  ASSERT_TRUE(vehicle.waitForText("targetComponent=7"));
  const BackgroundProcess::Ended sent = sender.stop(SIGTERM);
  const BackgroundProcess::Ended got = vehicle.stop();
  EXPECT_EQ(sent.terminatedBy, SIGTERM);
  EXPECT_EQ(sent.err, "");
  // The overrides before the answer go to 1/1 (how many comes down to timing: the first
  // heartbeat goes out before the first frame), and every one after it to the vehicle.
  bool answered = false;
  for (const std::string& line : linesOf(got.out)) {
    if (line.find("msg=RC_CHANNELS_OVERRIDE") == std::string::npos) {
      continue;
    }
    const bool toVehicle = line.find("targetSystem=1 targetComponent=7 ") != std::string::npos;
    EXPECT_TRUE(toVehicle ||
                (!answered && line.find("targetSystem=1 targetComponent=1 ") != std::string::npos))
        << line;
    answered = answered || toVehicle;
  }
  EXPECT_TRUE(answered);
  EXPECT_EQ(got.out.find("crc=bad"), std::string::npos);
  EXPECT_EQ(got.out.find("unknown"), std::string::npos);
}

// A vehicle that goes quiet is said, and so is its return.
TEST(Mavlink, SaysAVehicleThatGoesQuiet) {
  auto vehicle = std::make_unique<Vehicle>("127.20.14.6", 14550, "1/1/10/12");
  ASSERT_TRUE(vehicle->ready());
  BackgroundProcess sender({JOYSTICK_UDP, "--mavlink", "127.20.14.6", "10"},
                           BackgroundProcess::Output::Read, withVirtualJoysticks(testPad(-1)));
  ASSERT_TRUE(sender.waitForText("MAVLink vehicle 1/1 answers: ground rover, PX4\n"));
  vehicle.reset();
  ASSERT_TRUE(sender.waitForText("MAVLink vehicle 1/1 is silent: no heartbeat for 3 s\n"));
  vehicle = std::make_unique<Vehicle>("127.20.14.6", 14550, "1/1/10/12");
  ASSERT_TRUE(sender.waitForText("MAVLink vehicle 1/1 answers again\n"));
  EXPECT_EQ(sender.stop(SIGTERM).terminatedBy, SIGTERM);
}

struct SpeakerCase {
  const char* what;
  std::vector<std::string> peer;  // the vehicle's options beyond its ids
};

class Speakers : public ::testing::TestWithParam<SpeakerCase> {};

// With --mavlink-listen the sender waits on its port for a vehicle to speak, as a ground station
// does, saying so at once, controller or not, and answers it there: in MAVLink 2 whether the
// vehicle speaks 2 or 1, and whether its messages come one to a datagram or packed.
TEST_P(Speakers, AreAnsweredWhereTheySpeakFrom) {
  BackgroundProcess sender({JOYSTICK_UDP, "--mavlink", "--mavlink-listen", "14561", "--reconnect"},
                           BackgroundProcess::Output::Read,
                           withVirtualJoysticks({"VJOY_DEVICES=" + pad(3, 5, 1, "Pad"),
                                                 "VJOY_UNPLUGGED=0", "VJOY_EVENTS=@1500:plug:0"}));
  ASSERT_TRUE(
      sender.waitForText("Waiting for a MAVLink vehicle on port 14561, from any address\n"
                         "Waiting for a joystick to be plugged in\n"));
  Vehicle vehicle("127.20.14.7", 14555, "1/1/1/3", "127.0.0.1:14561", GetParam().peer);
  ASSERT_TRUE(vehicle.ready());
  ASSERT_TRUE(sender.waitForText(
      "MAVLink vehicle 1/1 answers from 127.20.14.7:14555: fixed wing, ArduPilot\n"));
  ASSERT_TRUE(vehicle.waitForText("msg=RC_CHANNELS_OVERRIDE"));
  const BackgroundProcess::Ended ended = sender.stop(SIGTERM);
  EXPECT_EQ(ended.terminatedBy, SIGTERM);
  EXPECT_EQ(ended.err, "");
  const BackgroundProcess::Ended got = vehicle.stop();
  EXPECT_NE(got.out.find("msg=HEARTBEAT"), std::string::npos) << got.out;
  EXPECT_EQ(got.out.find("crc=bad"), std::string::npos);
  EXPECT_EQ(got.out.find("v=MAV_V1"), std::string::npos) << "the sender speaks MAVLink 2";
}

INSTANTIATE_TEST_SUITE_P(Vehicles, Speakers,
                         ::testing::Values(SpeakerCase{"MavlinkTwo", {}},
                                           SpeakerCase{"MavlinkOne", {"version", "1"}},
                                           SpeakerCase{"Packed", {"packed", "yes"}}),
                         [](const auto& test) { return std::string(test.param.what); });

// A vehicle that starts again from another port (a simulator restarted, a router's new port) is
// known by its ids: the stream goes where it speaks from now, and that is said.
TEST(Mavlink, FollowsAListeningVehicleToItsNewPort) {
  BackgroundProcess sender({JOYSTICK_UDP, "--mavlink", "--mavlink-listen", "14562"},
                           BackgroundProcess::Output::Read, withVirtualJoysticks(testPad(-1)));
  ASSERT_TRUE(sender.waitForText("Waiting for a MAVLink vehicle on port 14562"));
  auto first = std::make_unique<Vehicle>("127.20.14.13", 14556, "1/1/2/3", "127.0.0.1:14562");
  ASSERT_TRUE(first->ready());
  ASSERT_TRUE(sender.waitForText("MAVLink vehicle 1/1 answers from 127.20.14.13:14556"));
  ASSERT_TRUE(first->waitForText("msg=RC_CHANNELS_OVERRIDE"));
  first.reset();
  Vehicle again("127.20.14.13", 14557, "1/1/2/3", "127.0.0.1:14562");
  ASSERT_TRUE(again.ready());
  ASSERT_TRUE(sender.waitForText(
      "MAVLink vehicle 1/1 answers from 127.20.14.13:14557 now: the stream goes there\n"));
  ASSERT_TRUE(again.waitForText("msg=RC_CHANNELS_OVERRIDE"));
  EXPECT_EQ(sender.stop(SIGTERM).terminatedBy, SIGTERM);
}

// A vehicle that answers a broadcast does so from its own address in the broadcast's network: it
// is the vehicle, and its ids the target. Runs where run-beside-absent-neighbour gives the test a
// network of its own (JOYSTICK_UDP_LOCAL_BROADCAST).
TEST(Mavlink, TakesTheVehicleThatAnswersABroadcast) {
  const char* broadcast = std::getenv("JOYSTICK_UDP_LOCAL_BROADCAST");
  if (broadcast == nullptr) {
    GTEST_SKIP() << "needs a local network of its own (run-beside-absent-neighbour)";
  }
  Vehicle vehicle("0.0.0.0", 14550, "7/1/2/3");
  ASSERT_TRUE(vehicle.ready());
  BackgroundProcess sender({JOYSTICK_UDP, "--mavlink", "--broadcast", broadcast, "50"},
                           BackgroundProcess::Output::Read, withVirtualJoysticks(testPad(-1)));
  ASSERT_TRUE(sender.waitForText("MAVLink vehicle 7/1 answers: quadrotor, ArduPilot\n"));
  ASSERT_TRUE(vehicle.waitForText("targetSystem=7 targetComponent=1 "));
  const BackgroundProcess::Ended ended = sender.stop(SIGTERM);
  EXPECT_EQ(ended.terminatedBy, SIGTERM);
  EXPECT_EQ(ended.err.find("not the vehicle's address"), std::string::npos) << ended.err;
  vehicle.stop();
}

// What comes back that is no vehicle's message, or from elsewhere, is said a few lines a second
// and never holds up a frame.
TEST(Mavlink, RefusesWhatIsNoVehiclesMessage) {
  const int vehicle = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(14550);
  inet_pton(AF_INET, "127.20.14.8", &address.sin_addr);
  ASSERT_EQ(bind(vehicle, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  BackgroundProcess sender({JOYSTICK_UDP, "--mavlink", "127.20.14.8", "100"},
                           BackgroundProcess::Output::Read, withVirtualJoysticks(testPad(-1)));
  unsigned char bytes[512];
  sockaddr_in from{};
  socklen_t fromSize = sizeof from;
  ASSERT_GT(
      recvfrom(vehicle, bytes, sizeof bytes, 0, reinterpret_cast<sockaddr*>(&from), &fromSize), 0);
  // A byte, a huge datagram, a heartbeat with a broken checksum, and a vehicle's heartbeat from a
  // third party's address.
  const auto send = [&from](int fd, const std::vector<unsigned char>& datagram) {
    sendto(fd, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&from),
           sizeof from);
  };
  std::vector<unsigned char> broken{0xfd, 0x09, 0, 0, 0, 1, 1, 0, 0,    0,   0,
                                    0,    0,    0, 2, 3, 0, 4, 3, 0x4a, 0xd8};
  send(vehicle, {0x42});
  send(vehicle, std::vector<unsigned char>(2000, 0xfd));
  send(vehicle, broken);
  const int third = socket(AF_INET, SOCK_DGRAM, 0);
  broken.back() = 0xd7;  // a whole heartbeat now
  send(third, broken);
  ASSERT_TRUE(sender.waitForText("Not taken from 127.20.14.8:14550", true));
  // Frames still come: a hundred more of them.
  for (int i = 0; i < 100; ++i) {
    ASSERT_GT(recv(vehicle, bytes, sizeof bytes, 0), 0);
  }
  const BackgroundProcess::Ended ended = sender.stop(SIGTERM);
  close(vehicle);
  close(third);
  EXPECT_EQ(ended.terminatedBy, SIGTERM);
  EXPECT_NE(ended.err.find(": 1 bytes, no MAVLink message\n"), std::string::npos) << ended.err;
  EXPECT_NE(ended.err.find(": 2000 bytes, no MAVLink message\n"), std::string::npos) << ended.err;
  EXPECT_NE(ended.err.find(": a MAVLink message whose checksum does not hold\n"), std::string::npos)
      << ended.err;
  EXPECT_NE(ended.err.find("Not taken: 1 more datagram(s)\n"), std::string::npos) << ended.err;
  EXPECT_EQ(ended.out.find("MAVLink vehicle"), std::string::npos) << "a third party is no vehicle";
}

// A port that another program holds is said in words.
TEST(Mavlink, SaysWhyItCannotListen) {
  const int holder = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(14563);
  ASSERT_EQ(bind(holder, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  RunOptions options;
  options.arguments = {"--mavlink", "--mavlink-listen", "14563"};
  const RunResult run = runProgram(options);
  close(holder);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "Cannot listen on port 14563: Address already in use\n");
}

struct WrongCase {
  const char* what;
  std::vector<std::string> arguments;
  std::string err;
};

class MavlinkCommandLine : public ::testing::TestWithParam<WrongCase> {};

TEST_P(MavlinkCommandLine, RefusesWhatCannotBe) {
  RunOptions options;
  options.arguments = GetParam().arguments;
  const RunResult run = runProgram(options);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, GetParam().err);
  EXPECT_EQ(run.sdlInits, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Options, MavlinkCommandLine,
    ::testing::Values(
        WrongCase{"UnknownMessage",
                  {"--mavlink=attitude"},
                  "Unknown MAVLink message: attitude (override or manual)\n"},
        WrongCase{"IdOfZero",
                  {"--mavlink", "--mavlink-id", "0/190"},
                  "Invalid MAVLink id: 0/190 (SYS/COMP, each 1 to 255)\n"},
        WrongCase{"IdPastTheRange",
                  {"--mavlink", "--mavlink-id", "255/256"},
                  "Invalid MAVLink id: 255/256 (SYS/COMP, each 1 to 255)\n"},
        WrongCase{"TargetWithoutItsComponent",
                  {"--mavlink", "--mavlink-target", "1"},
                  "Invalid MAVLink target: 1 (SYS/COMP, each 0 to 255)\n"},
        WrongCase{"TargetWithoutMavlink",
                  {"--mavlink-target", "1/1"},
                  "Option --mavlink-target goes with --mavlink\n"},
        WrongCase{"PortWhileListening",
                  {"--mavlink", "--mavlink-listen", "14550", "--port", "14551"},
                  "Option --port does not go with --mavlink-listen, which answers the vehicle "
                  "at the port it speaks from\n"},
        WrongCase{
            "ListenOnNoPort", {"--mavlink", "--mavlink-listen", "70000"}, "Invalid port: 70000\n"},
        // The frequency put where the address goes reads as an address no vehicle can have.
        WrongCase{"ListenFromNoOnesAddress",
                  {"--mavlink", "--mavlink-listen", "14550", "50"},
                  "No vehicle can speak from 50 (0.0.0.50): with --mavlink-listen the address is "
                  "the only one a vehicle is taken from, 0.0.0.0 for any\n"}),
    [](const auto& test) { return std::string(test.param.what); });

// The monitor reads the library's messages as frames, and says what is none.
TEST(Mavlink, MonitorReadsTheLibrarysMessages) {
  BackgroundProcess monitor({JOYSTICK_UDP_MONITOR, "--mavlink", "127.20.14.9"});
  ASSERT_TRUE(monitor.waitUntilBound("127.20.14.9", 14550));
  const auto encoded = [](const std::string& message) {
    return bytesOfHex(
        commandOutput(std::string("'") + NODE + "' '" + MAVLINK_PEER + "' encode " + message, ""));
  };
  std::vector<unsigned char> beat = encoded(
      "HEARTBEAT 1/1 7 type=2 autopilot=3 baseMode=0 customMode=0 systemStatus=4 "
      "mavlinkVersion=3");
  const std::vector<unsigned char> override = encoded(
      "RC_CHANNELS_OVERRIDE 255/190 9 targetSystem=1 targetComponent=1 chan1Raw=1100 "
      "chan2Raw=1200 chan3Raw=1300 chan4Raw=1400 chan5Raw=65535 chan6Raw=0 chan7Raw=1500 "
      "chan8Raw=1600 chan9Raw=1700 chan18Raw=1800");
  const std::vector<unsigned char> manual =
      encoded("MANUAL_CONTROL 255/190 12 x=-500 y=250 z=600 r=1000 buttons=6 target=1");
  ASSERT_FALSE(beat.empty());
  sendRaw("127.20.14.9", beat, 14550);
  sendRaw("127.20.14.9", override, 14550);
  sendRaw("127.20.14.9", manual, 14550);
  beat.back() ^= 0xFF;
  sendRaw("127.20.14.9", beat, 14550);
  sendRaw("127.20.14.9", {1, 2, 3}, 14550);
  ASSERT_TRUE(monitor.waitForLines(5));
  const std::vector<std::string> lines = linesOf(monitor.stop(SIGTERM).out);
  ASSERT_EQ(lines.size(), 5u);
  const auto after = [](const std::string& line) { return line.substr(line.find(' ', 7)); };
  EXPECT_EQ(after(lines[0]), " HEARTBEAT 1/1 seq 7: type 2 autopilot 3");
  EXPECT_EQ(after(lines[1]),
            " RC_CHANNELS_OVERRIDE 255/190 seq 9: 1100 1200 1300 1400 65535 0 1500 1600 1700 0 0 "
            "0 0 0 0 0 0 1800 target 1/1");
  EXPECT_EQ(after(lines[2]),
            " MANUAL_CONTROL 255/190 seq 12: x -500 y 250 z 600 r 1000 buttons 6 target 1");
  EXPECT_EQ(after(lines[3]), " bad checksum 21 bytes");
  EXPECT_EQ(after(lines[4]), " malformed 3 bytes");
}

}  // namespace
