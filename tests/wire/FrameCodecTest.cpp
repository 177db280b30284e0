#include "wire/FrameCodec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "support/UdpReceiver.h"

using namespace joystick_udp;

namespace {

TEST(FrameCodec, DecodesWhatItEncodes) {
  ChannelFrame frame(kFrameChannels);
  for (int i = 0; i < kFrameChannels; ++i) {
    frame[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(1000 + 43 * i);
  }
  unsigned char wire[kFrameBytes];
  ASSERT_EQ(encodeFrame(frame, wire), kFrameBytes);
  EXPECT_EQ(wire[0], 0xE8);  // 1000, least significant byte first
  EXPECT_EQ(wire[1], 0x03);
  const DecodedDatagram decoded = decodeDatagram(wire, sizeof wire);
  EXPECT_TRUE(decoded.frame);
  EXPECT_FALSE(decoded.outOfRange);
  EXPECT_EQ(ChannelFrame(decoded.channels.begin(), decoded.channels.end()), frame);
}

// Channels past a full frame are not sent; the rest go in order. The room is a heap block of
// exactly a frame, so the sanitizers catch a write past it.
TEST(FrameCodec, WritesAtMostAFullFrame) {
  ChannelFrame frame(kFrameChannels + 6, kChannelMax);
  frame[0] = kChannelMin;
  const auto room = std::make_unique<unsigned char[]>(kFrameBytes);
  auto& out = *reinterpret_cast<unsigned char(*)[kFrameBytes]>(room.get());
  EXPECT_EQ(encodeFrame(frame, out), kFrameBytes);
  EXPECT_EQ(std::vector<unsigned char>(out, out + kFrameBytes),
            frameBytes(kChannelMin, kChannelMax));
  EXPECT_EQ(encodeFrame(ChannelFrame{1500, 1000}, out), 4u);
  EXPECT_EQ(std::vector<unsigned char>(out, out + 4),
            (std::vector<unsigned char>{0xDC, 0x05, 0xE8, 0x03}));
}

class ChannelCount : public ::testing::TestWithParam<int> {};

// A datagram of the first n channels is 2n bytes in the same form, and decodes as a frame only
// when n is the count asked for.
TEST_P(ChannelCount, CarriesTheFirstChannels) {
  const int channels = GetParam();
  ChannelFrame frame(kFrameChannels);
  for (int i = 0; i < kFrameChannels; ++i) {
    frame[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(1000 + 41 * i);
  }
  unsigned char wire[kFrameBytes];
  const std::size_t size = encodeFrame(frame, channels, wire);
  ASSERT_EQ(size, static_cast<std::size_t>(2 * channels));
  EXPECT_EQ(std::vector<unsigned char>(wire, wire + size),
            wireBytes(std::vector<std::uint16_t>(frame.begin(), frame.begin() + channels)));
  const auto exact = std::make_unique<unsigned char[]>(size);
  std::copy(wire, wire + size, exact.get());
  for (const int asked : kChannelCounts) {
    const DecodedDatagram decoded = decodeDatagram(exact.get(), size, asked);
    EXPECT_EQ(decoded.frame, asked == channels) << asked << " channels asked";
    if (asked == channels) {
      EXPECT_EQ(decoded.count, channels);
      EXPECT_EQ(ChannelFrame(decoded.channels.begin(), decoded.channels.begin() + channels),
                ChannelFrame(frame.begin(), frame.begin() + channels));
      EXPECT_EQ(decoded.channels[static_cast<std::size_t>(kFrameChannels - 1)],
                channels == kFrameChannels ? frame.back() : 0);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Counts, ChannelCount, ::testing::ValuesIn(kChannelCounts));

struct HostileCase {
  const char* what;
  std::vector<unsigned char> bytes;
  bool frame;
  bool outOfRange;
};

class Hostile : public ::testing::TestWithParam<HostileCase> {};

// Only exactly 48 bytes make a frame; nothing is read past the datagram (sanitizers watch).
TEST_P(Hostile, IsClassifiedWithoutReadingPastIt) {
  const std::vector<unsigned char>& bytes = GetParam().bytes;
  // A heap block of exactly the datagram's size, so the sanitizers catch a read past its end.
  const auto copy = std::make_unique<unsigned char[]>(bytes.size());
  std::copy(bytes.begin(), bytes.end(), copy.get());
  const DecodedDatagram decoded =
      decodeDatagram(bytes.empty() ? nullptr : copy.get(), bytes.size());
  EXPECT_EQ(decoded.frame, GetParam().frame);
  EXPECT_EQ(decoded.outOfRange, GetParam().outOfRange);
}

INSTANTIATE_TEST_SUITE_P(
    Datagrams, Hostile,
    ::testing::Values(HostileCase{"Empty", {}, false, false},
                      HostileCase{"OneByte", {0x05}, false, false},
                      HostileCase{"OneShort", std::vector<unsigned char>(47, 0xDC), false, false},
                      HostileCase{"OneLong", std::vector<unsigned char>(49, 0xDC), false, false},
                      HostileCase{"TwoFrames", std::vector<unsigned char>(96, 0x05), false, false},
                      HostileCase{"Largest", std::vector<unsigned char>(65507, 0xFF), false, false},
                      HostileCase{"AllOnes", std::vector<unsigned char>(48, 0xFF), true, true},
                      HostileCase{"AllZero", std::vector<unsigned char>(48, 0x00), true, true},
                      HostileCase{"JustBelow", frameBytes(999, 1500), true, true},
                      HostileCase{"Lowest", frameBytes(1000, 1500), true, false},
                      HostileCase{"Highest", frameBytes(2000, 2000), true, false},
                      HostileCase{"JustAbove", frameBytes(1500, 2001), true, true}),
    [](const auto& test) { return std::string(test.param.what); });

}  // namespace
