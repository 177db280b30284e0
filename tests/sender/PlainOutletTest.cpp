// The frame on the wire, as the plain outlet sends it: the channels asked for, two bytes each,
// least significant first, one datagram a frame, over a real socket on loopback.

#include "sender/PlainOutlet.h"

#include <gtest/gtest.h>

#include <vector>

#include "net/UdpSender.h"
#include "support/CapturedOutput.h"
#include "support/UdpReceiver.h"

using namespace joystick_udp;

namespace {

using std::chrono::milliseconds;

// The neutral value is 1500, 0x05DC, which the first test expects as the bytes DC 05.
const ChannelFrame kNeutralFrame(kFrameChannels, kChannelNeutral);

// Sends a neutral frame, then one with three channels changed, and expects them in that order as
// two separate datagrams.
TEST(PlainOutlet, SendsAFrameAsFortyEightLittleEndianBytes) {
  // Bound before anything is sent, so the datagrams wait in its socket until read. Each test here
  // has its own loopback address, which keeps one test's frames out of another's receiver.
  UdpReceiver receiver("127.10.0.2");
  ASSERT_TRUE(receiver.bound()) << "cannot bind: error " << receiver.bindError();
  ChannelFrame frame = kNeutralFrame;
  frame[0] = 1000;
  frame[7] = 1999;
  frame[23] = 2000;
  CapturedOutput output;
  UdpSender sender("127.10.0.2", kDestinationPort);
  PlainOutlet outlet(sender, kFrameChannels);
  EXPECT_TRUE(outlet.put(kNeutralFrame, kEveryChannel, false));
  EXPECT_TRUE(outlet.put(frame, kEveryChannel, true));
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
  // Channel n sits at bytes 2n and 2n + 1, so channels 0, 7 and 23 are at 0, 14 and 46. 1000 is
  // 0x03E8, sent as E8 then 03.
  EXPECT_EQ(varied->bytes[0], 0xE8);  // 1000
  EXPECT_EQ(varied->bytes[1], 0x03);
  EXPECT_EQ(varied->bytes[14], 0xCF);  // 1999
  EXPECT_EQ(varied->bytes[15], 0x07);
  EXPECT_EQ(varied->bytes[46], 0xD0);  // 2000
  EXPECT_EQ(varied->bytes[47], 0x07);
}

// Each datagram carries the first channels only, in the same form.
TEST(PlainOutlet, SendsTheChannelsAskedFor) {
  UdpReceiver receiver("127.12.0.3");
  ASSERT_TRUE(receiver.bound()) << "cannot bind: error " << receiver.bindError();
  ChannelFrame frame = kNeutralFrame;
  frame[0] = 1000;
  frame[15] = 2000;
  frame[16] = 1999;
  UdpSender sender("127.12.0.3", kDestinationPort);
  // Channels 15 and 16 differ, so a cut one channel off would show.
  PlainOutlet outlet(sender, 16);
  EXPECT_TRUE(outlet.put(frame, kEveryChannel, false));
  const auto received = receiver.receive(milliseconds(2000));
  ASSERT_TRUE(received);
  // Comparing whole byte strings checks the length too: 16 channels make 32 bytes.
  EXPECT_EQ(received->bytes, wireBytes({frame.begin(), frame.begin() + 16}));
}

TEST(PlainOutlet, SendsNoEmptyFrame) {
  UdpReceiver receiver("127.12.0.2");
  ASSERT_TRUE(receiver.bound()) << "cannot bind: error " << receiver.bindError();
  CapturedOutput output;
  UdpSender sender("127.12.0.2", kDestinationPort);
  PlainOutlet outlet(sender, kFrameChannels);
  // An empty frame is reported by the false result alone, with no error printed.
  EXPECT_FALSE(outlet.put(ChannelFrame{}, kEveryChannel, false));
  EXPECT_EQ(output.err(), "");
  // Silence can only be shown by waiting, so the wait is kept short.
  EXPECT_FALSE(receiver.receive(milliseconds(100)));
}

}  // namespace
