// A destination whose name does not resolve yet is waited for, by the sender and the guard alike:
// the name comes into the hosts file (CTest gives the test one of its own) once the program says
// that it waits, and the program then starts.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/ProgramRunner.h"
#include "support/Lines.h"
#include "support/TestPad.h"
#include "support/UdpReceiver.h"
#include "wire/FrameCodec.h"

using namespace joystick_udp;

namespace {

struct NameWaitCase {
  const char* label;
  std::vector<std::string> arguments;     // the program and its command line
  bool pad;                               // a virtual controller is plugged in
  const char* name;                       // the destination's name, in the arguments
  const char* address;                    // what the name comes to mean
  std::uint16_t port;                     // the destination's port, in the arguments
  std::vector<std::uint16_t> firstFrame;  // what arrives first once it does
  std::vector<std::string> lines;         // on standard output, in this order
};

class NameWait : public ::testing::TestWithParam<NameWaitCase> {};

TEST_P(NameWait, StreamsOnceTheNameResolves) {
  const char* hosts = std::getenv("JOYSTICK_UDP_HOSTS_FILE");
  if (hosts == nullptr) {
    GTEST_SKIP() << "runs only with a hosts file of its own";
  }
  const NameWaitCase& row = GetParam();
  UdpReceiver receiver(row.address, row.port);
  ASSERT_TRUE(receiver.bound());
  BackgroundProcess program(
      row.arguments, BackgroundProcess::Output::Read,
      row.pad ? withVirtualJoysticks(testPad(-1)) : std::vector<std::string>{});
  const std::string waiting = std::string("Waiting for ") + row.name + " to resolve (";
  ASSERT_TRUE(program.waitForText(waiting)) << program.stop(SIGKILL).out;
  {
    std::ofstream file(hosts, std::ios::app);
    file << row.address << " " << row.name << "\n";
  }
  const auto datagram = receiver.receive(std::chrono::seconds(10));
  const BackgroundProcess::Ended ended = program.stop(SIGTERM);
  ASSERT_TRUE(datagram) << ended.out << ended.err;
  EXPECT_EQ(datagram->bytes, wireBytes(row.firstFrame));
  EXPECT_EQ(ended.err, "");
  std::size_t at = 0;
  for (const std::string& line : row.lines) {
    const std::size_t found = ended.out.find(line, at);
    ASSERT_NE(found, std::string::npos) << "'" << line << "' in:\n" << ended.out;
    at = found + line.size();
  }
}

std::vector<std::uint16_t> centredBut(std::size_t channel, std::uint16_t value) {
  std::vector<std::uint16_t> frame(kFrameChannels, kChannelNeutral);
  frame[channel] = value;
  return frame;
}

INSTANTIATE_TEST_SUITE_P(
    Programs, NameWait,
    ::testing::Values(
        NameWaitCase{"Sender",
                     {JOYSTICK_UDP, "--reconnect", "later-receiver.test", "100"},
                     true,
                     "later-receiver.test",
                     "127.20.6.1",
                     kDestinationPort,
                     kTestPadFrame,
                     {"Starting joystick reader with frequency: 100 Hz",
                      "Waiting for later-receiver.test to resolve (",
                      "Sending data to later-receiver.test:1066"}},
        // Before any frame the guard sends its failsafe frame, the other channels at rest.
        NameWaitCase{"Guard",
                     {JOYSTICK_UDP_GUARD, "--failsafe", "axis2=1000", "later-vehicle.test", "5501"},
                     false,
                     "later-vehicle.test",
                     "127.20.11.21",
                     5501,
                     centredBut(2, 1000),
                     {"Waiting for later-vehicle.test to resolve (",
                      "Forwarding frames from 0.0.0.0:1066 to later-vehicle.test:5501"}}),
    [](const auto& test) { return std::string(test.param.label); });

}  // namespace
