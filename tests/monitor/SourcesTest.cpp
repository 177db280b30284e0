#include "monitor/Sources.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <string>

namespace {

using std::chrono::milliseconds;
using Clock = LinkStats::Clock;

const Clock::time_point kStart = Clock::time_point{} + std::chrono::hours(24 * 365 * 56);

sockaddr_in from(const char* address, std::uint16_t port) {
  sockaddr_in source{};
  source.sin_family = AF_INET;
  source.sin_port = htons(port);
  inet_pton(AF_INET, address, &source.sin_addr);
  return source;
}

std::string textOf(const Sources::Source& source) {
  char text[kSourceTextSize];
  sourceText(source.address, source.port, text);
  return text;
}

// Two senders interleaved keep figures of their own.
TEST(Sources, KeepsEachSendersFiguresApart) {
  Sources sources;
  for (int i = 0; i < 50; ++i) {
    sources.heard(from("127.0.0.1", 40000), kStart + milliseconds(20 * i));
    sources.heard(from("127.0.0.1", 40001), kStart + milliseconds(20 * i + 1));
  }
  Sources::Source& second = sources.heard(from("127.0.0.1", 40001), kStart + milliseconds(1000));
  EXPECT_EQ(textOf(second), "127.0.0.1:40001");
  EXPECT_EQ(second.stats.rate(kStart + milliseconds(1000)), 51u);
  EXPECT_EQ(second.stats.medianGap(kStart + milliseconds(1000)), milliseconds(20));
  std::array<const Sources::Source*, Sources::kTracked> recent{};
  ASSERT_EQ(sources.recent(kStart + milliseconds(1000), recent), 2u);
  EXPECT_EQ(recent[0], &second);
  EXPECT_EQ(textOf(*recent[1]), "127.0.0.1:40000");
}

// A new sender past the tracked ones takes the place of the one heard longest ago.
TEST(Sources, ReplacesTheSenderHeardLongestAgo) {
  Sources sources;
  for (std::uint16_t port = 1; port <= Sources::kTracked; ++port) {
    sources.heard(from("10.0.0.1", port), kStart + milliseconds(port));
  }
  sources.heard(from("10.0.0.1", 1), kStart + milliseconds(100));  // port 2 is now the oldest
  const Sources::Source& added = sources.heard(from("10.0.0.2", 9), kStart + milliseconds(101));
  EXPECT_EQ(added.stats.rate(kStart + milliseconds(101)), 1u);
  std::array<const Sources::Source*, Sources::kTracked> recent{};
  ASSERT_EQ(sources.recent(kStart + milliseconds(101), recent), Sources::kTracked);
  for (const Sources::Source* source : recent) {
    EXPECT_NE(textOf(*source), "10.0.0.1:2");
  }
  EXPECT_EQ(textOf(*recent[0]), "10.0.0.2:9");
}

}  // namespace
