#include "monitor/LinkStats.h"

#include <gtest/gtest.h>

namespace {

using std::chrono::milliseconds;
using Clock = LinkStats::Clock;

TEST(LinkStats, MeasuresTheLastSecond) {
  LinkStats stats;
  const Clock::time_point start{};
  // Two seconds at 50 Hz, then one late datagram.
  for (int i = 0; i < 100; ++i) {
    stats.record(start + milliseconds(20 * i), true, false);
  }
  stats.record(start + milliseconds(2020), true, false);
  const auto now = start + milliseconds(2020);
  EXPECT_EQ(stats.rate(now), 50u);  // the arrivals from 1020 ms on
  EXPECT_EQ(stats.medianGap(now), milliseconds(20));
  EXPECT_EQ(stats.worstGap(now), milliseconds(40));
  EXPECT_FALSE(stats.silent(now));
  EXPECT_EQ(stats.datagrams(), 101u);
}

TEST(LinkStats, FallsSilentAfterASecond) {
  LinkStats stats;
  const Clock::time_point start{};
  EXPECT_TRUE(stats.silent(start));
  stats.record(start, false, false);
  EXPECT_FALSE(stats.silent(start + milliseconds(1000)));
  EXPECT_TRUE(stats.silent(start + milliseconds(1001)));
  EXPECT_EQ(stats.rate(start + milliseconds(1001)), 0u);
  EXPECT_EQ(stats.medianGap(start + milliseconds(1001)), Clock::duration{});
}

TEST(LinkStats, CountsMalformedAndOutOfRange) {
  LinkStats stats;
  const Clock::time_point start{};
  stats.record(start, false, false);
  stats.record(start, true, true);
  stats.record(start, true, false);
  EXPECT_EQ(stats.datagrams(), 3u);
  EXPECT_EQ(stats.malformed(), 1u);
  EXPECT_EQ(stats.outOfRange(), 1u);
}

}  // namespace
