#include "net/UdpSender.h"
#include "wire/FrameCodec.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/CapturedOutput.h"
#include "support/FailingDestinations.h"
#include "support/SocketErrors.h"
#include "support/UdpReceiver.h"

using namespace joystick_udp;

namespace {

using std::chrono::milliseconds;

const ChannelFrame kNeutralFrame(kFrameChannels, kChannelNeutral);

// A datagram of bytes made elsewhere, as the frame's outlet makes them.
bool sendBytes(UdpSender& sender, const std::vector<unsigned char>& bytes) {
  return sender.send(bytes.data(), bytes.size());
}

const std::vector<unsigned char> kNeutralBytes = wireBytes(kNeutralFrame);

TEST(UdpSender, SendsTheBytesAsOneDatagram) {
  UdpReceiver receiver("127.10.0.1");
  ASSERT_TRUE(receiver.bound()) << "cannot bind: error " << receiver.bindError();
  CapturedOutput output;
  UdpSender sender("127.10.0.1", kDestinationPort);
  EXPECT_TRUE(sendBytes(sender, kNeutralBytes));
  EXPECT_TRUE(sendBytes(sender, {1, 2, 3}));
  output.stop();
  EXPECT_EQ(output.out() + output.err(), "");
  const auto first = receiver.receive(milliseconds(2000));
  ASSERT_TRUE(first);
  EXPECT_EQ(first->bytes, kNeutralBytes);
  const auto second = receiver.receive(milliseconds(2000));
  ASSERT_TRUE(second);
  EXPECT_EQ(second->bytes, (std::vector<unsigned char>{1, 2, 3}));
}

struct AddressForm {
  const char* typed;
  const char* reaches;
  // A port of its own for 127.0.0.1, which another test's receiver holds on 1066.
  std::uint16_t port = kDestinationPort;
};

class ValidAddress : public ::testing::TestWithParam<AddressForm> {};

// The forms inet_addr reads, not only four dotted decimals.
TEST_P(ValidAddress, ReachesTheAddressItStandsFor) {
  UdpReceiver receiver(GetParam().reaches, GetParam().port);
  ASSERT_TRUE(receiver.bound()) << "cannot bind: error " << receiver.bindError();
  CapturedOutput output;
  UdpSender sender(GetParam().typed, GetParam().port);
  EXPECT_TRUE(sendBytes(sender, kNeutralBytes));
  EXPECT_EQ(output.err(), "");
  EXPECT_TRUE(receiver.receive(milliseconds(2000)));
}

INSTANTIATE_TEST_SUITE_P(Forms, ValidAddress,
                         ::testing::Values(AddressForm{"127.11.0.1", "127.11.0.1"},
                                           AddressForm{"127.11.2", "127.11.0.2"},
                                           AddressForm{"127.720899", "127.11.0.3"},
                                           AddressForm{"0x7f.11.0.4", "127.11.0.4"},
                                           AddressForm{"2131427333", "127.11.0.5"},
                                           AddressForm{"localhost", "127.0.0.1", 1067}));

class InvalidAddress : public ::testing::TestWithParam<const char*> {};

TEST_P(InvalidAddress, IsReportedAndLeavesTheSenderUnusable) {
  CapturedOutput output;
  UdpSender sender(GetParam(), kDestinationPort);
  EXPECT_FALSE(sender.usable());
  EXPECT_FALSE(sendBytes(sender, kNeutralBytes));
  EXPECT_EQ(sender.lastError(), 0);
  EXPECT_EQ(sender.failure(), std::string("Invalid address: ") + GetParam());
  // The all-ones address says what it needs.
  EXPECT_EQ(sender.needsBroadcast(), std::string(GetParam()) == "255.255.255.255");
  output.stop();
  EXPECT_EQ(output.out() + output.err(), "");  // the program says it, not the sender
}

// A name that does not resolve (the suite's network has no name server), text that is neither a
// number nor a name, and the all-ones address, which needs broadcast permission.
INSTANTIATE_TEST_SUITE_P(Texts, InvalidAddress,
                         ::testing::Values("255.255.255.255", "", "no-such-host.invalid",
                                           "1.2.3.4.5", "256.0.0.1", "127.0.0.1:1066", "%s%n"));

// Told to try a name again, the sender keeps its socket and says nothing; text that is no name
// at all is invalid all the same.
TEST(UdpSender, KeepsANameThatDoesNotResolveForLater) {
  CapturedOutput output;
  UdpSender waiting("no-such-host.invalid", kDestinationPort, false,
                    UdpSender::Unresolved::TryAgain);
  EXPECT_TRUE(waiting.awaitingName());
  EXPECT_FALSE(waiting.usable());
  EXPECT_STRNE(waiting.lookupFailure(), "");
  EXPECT_FALSE(waiting.lookUpAgain());
  EXPECT_FALSE(sendBytes(waiting, kNeutralBytes));
  UdpSender invalid("%s%n", kDestinationPort, false, UdpSender::Unresolved::TryAgain);
  EXPECT_FALSE(invalid.awaitingName());
  EXPECT_FALSE(invalid.usable());
  EXPECT_EQ(invalid.failure(), "Invalid address: %s%n");
  EXPECT_EQ(output.err(), "");
}

TEST(UdpSender, WithNobodyListeningEverySendSucceeds) {
  CapturedOutput output;
  UdpSender sender("127.12.0.1", kDestinationPort);
  EXPECT_TRUE(sendBytes(sender, kNeutralBytes));
  EXPECT_TRUE(sendBytes(sender, kNeutralBytes));
  EXPECT_TRUE(sendBytes(sender, kNeutralBytes));
  EXPECT_EQ(output.err(), "");
}

// A neighbour on the local network that never answers: the system cannot take the datagrams
// for it at once, and the sender refuses to wait for room (CTest gives it such a network). A send
// that waited would take minutes here.
TEST(UdpSender, NeverWaitsForAnAbsentNeighbour) {
  const char* neighbour = std::getenv("JOYSTICK_UDP_SILENT_NEIGHBOUR");
  if (neighbour == nullptr) {
    GTEST_SKIP() << "runs only beside a neighbour that never answers";
  }
  CapturedOutput output;
  UdpSender sender(neighbour, kDestinationPort);
  int wouldWait = 0;
  for (int send = 0; send < 20000; ++send) {
    if (!sendBytes(sender, kNeutralBytes)) {
      EXPECT_EQ(sender.lastError(), kWouldBlockError);
      ++wouldWait;
    }
  }
  EXPECT_GT(wouldWait, 0);
  EXPECT_EQ(output.err(), "");
}

// A local network's broadcast address (CTest gives it such a network): refused without broadcast
// permission, received on the network with it.
TEST(UdpSender, BroadcastsOnlyWhenAllowed) {
  const char* broadcast = std::getenv("JOYSTICK_UDP_LOCAL_BROADCAST");
  if (broadcast == nullptr) {
    GTEST_SKIP() << "runs only on a local network of its own";
  }
  constexpr std::uint16_t kPort = 1068;
  UdpReceiver receiver("0.0.0.0", kPort);
  ASSERT_TRUE(receiver.bound()) << "cannot bind: error " << receiver.bindError();
  CapturedOutput output;
  UdpSender refused(broadcast, kPort);
  EXPECT_FALSE(sendBytes(refused, kNeutralBytes));
  EXPECT_EQ(refused.lastError(), kRefusedError);
  EXPECT_TRUE(refused.refusedAsBroadcast());
  UdpSender allowed(broadcast, kPort, true);
  EXPECT_TRUE(sendBytes(allowed, kNeutralBytes));
  EXPECT_EQ(output.err(), "");
  const auto received = receiver.receive(milliseconds(5000));
  ASSERT_TRUE(received);
  EXPECT_EQ(received->bytes, wireBytes(kNeutralFrame));
}

class SendFailure : public ::testing::TestWithParam<FailingDestination> {};

// Each send fails with the system's code, silently (the run reports it), and the sender stays
// usable and tries every send anew.
TEST_P(SendFailure, FailsEveryTimeWithTheSystemsCode) {
  const FailingDestination& c = GetParam();
  if (c.isolated && !inIsolatedNetwork()) {
    GTEST_SKIP() << "runs only in an isolated network";
  }
  CapturedOutput output;
  UdpSender sender(c.address, kDestinationPort);
  EXPECT_TRUE(sender.usable());
  for (int send = 0; send < 2; ++send) {
    EXPECT_FALSE(sendBytes(sender, kNeutralBytes));
    EXPECT_EQ(sender.lastError(), c.error);
  }
  EXPECT_EQ(output.err(), "");
}

INSTANTIATE_TEST_SUITE_P(Destinations, SendFailure, ::testing::ValuesIn(kFailingDestinations),
                         [](const auto& test) { return std::string(test.param.what); });

}  // namespace
