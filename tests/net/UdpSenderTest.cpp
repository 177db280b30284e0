#include "net/UdpSender.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "support/CapturedOutput.h"
#include "support/UdpReceiver.h"

namespace {

using std::chrono::milliseconds;

const ChannelFrame kNeutralFrame(kFrameChannels, kChannelNeutral);

TEST(UdpSender, SendsAFrameAsFortyEightLittleEndianBytes) {
  UdpReceiver receiver("127.10.0.1");
  ASSERT_TRUE(receiver.bound());
  ChannelFrame frame = kNeutralFrame;
  frame[0] = 1000;
  frame[7] = 1999;
  frame[23] = 2000;

  CapturedOutput output;
  UdpSender sender("127.10.0.1", kDestinationPort);
  EXPECT_TRUE(sender.send(kNeutralFrame));
  EXPECT_TRUE(sender.send(frame));
  output.stop();
  EXPECT_EQ(output.out() + output.err(), "");

  const auto neutral = receiver.receive(milliseconds(2000));
  ASSERT_TRUE(neutral);
  std::vector<unsigned char> repeated;
  for (int i = 0; i < kFrameChannels; ++i) {
    repeated.insert(repeated.end(), {0xDC, 0x05});
  }
  EXPECT_EQ(neutral->bytes, repeated);

  const auto varied = receiver.receive(milliseconds(2000));
  ASSERT_TRUE(varied);
  ASSERT_EQ(varied->bytes.size(), 48u);
  EXPECT_EQ(varied->bytes, wireBytes(frame));
  EXPECT_EQ(varied->bytes[0], 0xE8);  // 1000
  EXPECT_EQ(varied->bytes[1], 0x03);
  EXPECT_EQ(varied->bytes[46], 0xD0);  // 2000
  EXPECT_EQ(varied->bytes[47], 0x07);
}

struct AddressForm {
  const char* typed;
  const char* reaches;
};

class ValidAddress : public ::testing::TestWithParam<AddressForm> {};

// The forms inet_addr reads, not only four dotted decimals.
TEST_P(ValidAddress, ReachesTheAddressItStandsFor) {
  UdpReceiver receiver(GetParam().reaches);
  ASSERT_TRUE(receiver.bound());
  CapturedOutput output;
  UdpSender sender(GetParam().typed, kDestinationPort);
  EXPECT_TRUE(sender.send(kNeutralFrame));
  EXPECT_EQ(output.err(), "");
  EXPECT_TRUE(receiver.receive(milliseconds(2000)));
}

INSTANTIATE_TEST_SUITE_P(Forms, ValidAddress,
                         ::testing::Values(AddressForm{"127.11.0.1", "127.11.0.1"},
                                           AddressForm{"127.11.2", "127.11.0.2"},
                                           AddressForm{"127.720899", "127.11.0.3"},
                                           AddressForm{"0x7f.11.0.4", "127.11.0.4"},
                                           AddressForm{"2131427333", "127.11.0.5"}));

class InvalidAddress : public ::testing::TestWithParam<const char*> {};

TEST_P(InvalidAddress, IsReportedAndEverySendFailsSilently) {
  CapturedOutput output;
  UdpSender sender(GetParam(), kDestinationPort);
  EXPECT_FALSE(sender.send(kNeutralFrame));
  EXPECT_FALSE(sender.send(kNeutralFrame));
  EXPECT_EQ(output.out(), "");
  EXPECT_EQ(output.err(), std::string("Invalid address: ") + GetParam() + "\n");
}

// No name is looked up, and the all-ones address is the failure marker itself.
INSTANTIATE_TEST_SUITE_P(Texts, InvalidAddress,
                         ::testing::Values("localhost", "255.255.255.255", "", "abc", "1.2.3.4.5",
                                           "256.0.0.1", "127.0.0.1:1066", "%s%n"));

TEST(UdpSender, WithNobodyListeningEverySendSucceeds) {
  CapturedOutput output;
  UdpSender sender("127.12.0.1", kDestinationPort);
  EXPECT_TRUE(sender.send(kNeutralFrame));
  EXPECT_TRUE(sender.send(kNeutralFrame));
  EXPECT_TRUE(sender.send(kNeutralFrame));
  EXPECT_EQ(output.err(), "");
}

TEST(UdpSender, EmptyFrameIsNotSent) {
  UdpReceiver receiver("127.12.0.2");
  ASSERT_TRUE(receiver.bound());
  CapturedOutput output;
  UdpSender sender("127.12.0.2", kDestinationPort);
  EXPECT_FALSE(sender.send(ChannelFrame{}));
  EXPECT_EQ(output.err(), "");
  EXPECT_FALSE(receiver.receive(milliseconds(100)));
}

// Broadcast permission is never asked for, so the system refuses the loopback broadcast
// address; the sender stays usable and tries every send anew.
TEST(UdpSender, RefusedSendIsReportedEveryTime) {
  CapturedOutput output;
  UdpSender sender("127.255.255.255", kDestinationPort);
  EXPECT_FALSE(sender.send(kNeutralFrame));
  EXPECT_FALSE(sender.send(kNeutralFrame));
  const std::string line = "Send failed: " + std::to_string(EACCES) + "\n";
  EXPECT_EQ(output.err(), line + line);
}

TEST(UdpSender, SocketCreationFailureIsTheOnlyLine) {
  CapturedOutput output;
  // With the descriptor limit at the lowest free descriptor, no socket can be made.
  const int lowestFree = dup(0);
  close(lowestFree);
  rlimit saved{};
  getrlimit(RLIMIT_NOFILE, &saved);
  rlimit tight = saved;
  tight.rlim_cur = static_cast<rlim_t>(lowestFree);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
  {
    UdpSender sender("localhost", kDestinationPort);
    EXPECT_FALSE(sender.send(kNeutralFrame));
  }
  setrlimit(RLIMIT_NOFILE, &saved);
  EXPECT_EQ(output.err(), "Socket creation failed: " + std::to_string(EMFILE) + "\n");
}

// In a fresh network namespace even loopback is down, so every destination is unreachable.
TEST(UdpSender, UnreachableNetworkIsReported) {
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (unshare(CLONE_NEWNET) != 0) {
      _exit(77);
    }
    dup2(pipeFds[1], 2);
    UdpSender sender("127.0.0.1", kDestinationPort);
    const bool first = sender.send(kNeutralFrame);
    const bool second = sender.send(kNeutralFrame);
    _exit(first || second ? 1 : 0);
  }
  close(pipeFds[1]);
  std::string err;
  char buffer[256];
  for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) {
    err.append(buffer, static_cast<std::size_t>(n));
  }
  close(pipeFds[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) {
    GTEST_SKIP() << "no permission to make a network namespace";
  }
  EXPECT_EQ(WEXITSTATUS(status), 0);
  const std::string line = "Send failed: " + std::to_string(ENETUNREACH) + "\n";
  EXPECT_EQ(err, line + line);
}

}  // namespace
