/*
 * Feeds made-up arrivals from several senders into one Sources object and checks the figures kept
 * for each, the order of the recent list and which sender gives way when the table is full. No
 * socket is opened and no real clock is read: addresses are built byte by byte, and every time is
 * an offset from one fixed start. Arrivals are given in rising time, which the expected rates and
 * orders rest on.
 */
#include "monitor/Sources.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "net/DatagramSocket.h"

using namespace joystick_udp;

namespace {

using std::chrono::milliseconds;
using Clock = LinkStats::Clock;

// 56 years of 365 days past the clock's zero, so the times before a test's first arrival are still
// valid ones.
const Clock::time_point kStart = Clock::time_point{} + std::chrono::hours(24 * 365 * 56);

// An address and a port in network byte order, as a socket gives them.
struct From {
  std::uint32_t address;
  std::uint16_t port;
};

// Writes the bytes in the order they travel, so the result is the same whatever the machine's byte
// order. Port 40000 is 0x9C40 and is stored as 0x9C, then 0x40.
From from(unsigned a, unsigned b, unsigned c, unsigned d, unsigned port) {
  const unsigned char addressBytes[4] = {
      static_cast<unsigned char>(a), static_cast<unsigned char>(b), static_cast<unsigned char>(c),
      static_cast<unsigned char>(d)};
  const unsigned char portBytes[2] = {static_cast<unsigned char>(port >> 8),
                                      static_cast<unsigned char>(port & 0xFF)};
  From source{};
  std::memcpy(&source.address, addressBytes, sizeof addressBytes);
  std::memcpy(&source.port, portBytes, sizeof portBytes);
  return source;
}

Sources::Source& hear(Sources& sources, const From& source, Clock::time_point arrival) {
  return sources.heard({source.address, source.port}, arrival);
}

std::string textOf(const Sources::Source& source) {
  char text[kSourceTextSize];
  sourceText(source.sender, text);
  return text;
}

// Two senders interleaved keep figures of their own.
TEST(Sources, KeepsEachSendersFiguresApart) {
  Sources sources;
  for (int i = 0; i < 50; ++i) {
    hear(sources, from(127, 0, 0, 1, 40000), kStart + milliseconds(20 * i));
    hear(sources, from(127, 0, 0, 1, 40001), kStart + milliseconds(20 * i + 1));
  }
  // The 51st arrival of port 40001, after those at 1, 21 and so on to 981 ms. All lie within the
  // second before 1000 ms, hence a rate of 51, and 49 gaps of 20 ms with one of 19 give a median
  // of 20. Figures shared by both senders would count 101.
  Sources::Source& second = hear(sources, from(127, 0, 0, 1, 40001), kStart + milliseconds(1000));
  EXPECT_EQ(textOf(second), "127.0.0.1:40001");
  EXPECT_EQ(second.entry.rate(kStart + milliseconds(1000)), 51u);
  EXPECT_EQ(second.entry.medianGap(kStart + milliseconds(1000)), milliseconds(20));
  std::array<const Sources::Source*, Sources::kTracked> recent{};
  ASSERT_EQ(sources.recent(kStart + milliseconds(1000), recent), 2u);
  // Latest first: port 40001 was heard at 1000 ms, port 40000 at 980. The equal pointers show that
  // the list refers to the very entries heard() returns.
  EXPECT_EQ(recent[0], &second);
  EXPECT_EQ(textOf(*recent[1]), "127.0.0.1:40000");
}

// A new sender past the tracked ones takes the place of the one heard longest ago.
TEST(Sources, ReplacesTheSenderHeardLongestAgo) {
  Sources sources;
  // Fills every place, port n at n ms. The arrival at 100 ms below is the latest only while
  // kTracked stays under 100.
  for (std::uint16_t port = 1; port <= Sources::kTracked; ++port) {
    hear(sources, from(10, 0, 0, 1, port), kStart + milliseconds(port));
  }
  hear(sources, from(10, 0, 0, 1, 1), kStart + milliseconds(100));  // port 2 is now the oldest
  const Sources::Source& added = hear(sources, from(10, 0, 0, 2, 9), kStart + milliseconds(101));
  // A rate of 1 shows that the newcomer inherits nothing from the sender whose place it took.
  EXPECT_EQ(added.entry.rate(kStart + milliseconds(101)), 1u);
  std::array<const Sources::Source*, Sources::kTracked> recent{};
  ASSERT_EQ(sources.recent(kStart + milliseconds(101), recent), Sources::kTracked);
  for (const Sources::Source* source : recent) {
    EXPECT_NE(textOf(*source), "10.0.0.1:2");
  }
  EXPECT_EQ(textOf(*recent[0]), "10.0.0.2:9");
}

TEST(Sources, WriteAddressAndPort) {
  char text[kSourceTextSize];
  // The longest text there can be, 21 characters and the closing null, which kSourceTextSize has
  // to hold.
  const From widest = from(255, 255, 255, 255, 65535);
  sourceText(widest.address, widest.port, text);
  EXPECT_STREQ(text, "255.255.255.255:65535");
  const From small = from(10, 0, 0, 1, 1);
  sourceText(small.address, small.port, text);
  EXPECT_STREQ(text, "10.0.0.1:1");
}

}  // namespace
