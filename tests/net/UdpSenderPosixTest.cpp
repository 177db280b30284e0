/*
 * Makes socket creation fail for real by lowering the process's descriptor limit, then checks that
 * the sender keeps the reason and prints nothing.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "net/UdpSender.h"
#include "support/CapturedOutput.h"
#include "support/UdpReceiver.h"
#include "wire/FrameCodec.h"

using namespace joystick_udp;

namespace {

const ChannelFrame kNeutralFrame(kFrameChannels, kChannelNeutral);

TEST(UdpSender, GivesASocketCreationFailureAsItsReason) {
  CapturedOutput output;
  // With the descriptor limit at the lowest free descriptor, no socket can be made.
  const int lowestFree = dup(0);
  close(lowestFree);
  rlimit saved{};
  getrlimit(RLIMIT_NOFILE, &saved);
  rlimit tight = saved;
  // The limit is one above the highest descriptor allowed: if 5 is the lowest free, only 0 to 4
  // may be used.
  tight.rlim_cur = static_cast<rlim_t>(lowestFree);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
  std::string failure;
  {
    UdpSender sender("localhost", kDestinationPort);
    EXPECT_FALSE(sender.usable());
    const std::vector<unsigned char> bytes = wireBytes(kNeutralFrame);
    EXPECT_FALSE(sender.send(bytes.data(), bytes.size()));
    failure = sender.failure();
  }
  // Restored before the checks, as the limit holds for the whole process and would fail later
  // tests.
  setrlimit(RLIMIT_NOFILE, &saved);
  EXPECT_EQ(failure, "Socket creation failed: " + std::to_string(EMFILE));
  EXPECT_EQ(output.err(), "");
}

}  // namespace
