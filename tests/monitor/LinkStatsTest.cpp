#include "monitor/LinkStats.h"

#include <gtest/gtest.h>

#include <string>

#include "net/DatagramSocket.h"

using namespace joystick_udp;

namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;
using Clock = LinkStats::Clock;

const Clock::time_point kStart = Clock::time_point{} + std::chrono::hours(24 * 365 * 56);

TEST(LinkStats, MeasuresTheLastSecond) {
  LinkStats stats;
  // Two seconds at 50 Hz, then one late datagram.
  for (int i = 0; i < 100; ++i) {
    stats.record(kStart + milliseconds(20 * i));
  }
  stats.record(kStart + milliseconds(2020));
  const auto now = kStart + milliseconds(2020);
  EXPECT_EQ(stats.rate(now), 50u);  // the arrivals from 1020 ms on
  EXPECT_EQ(stats.medianGap(now), milliseconds(20));
  EXPECT_EQ(stats.worstGap(now), milliseconds(40));
  EXPECT_FALSE(stats.silent(now));
}

TEST(LinkStats, FallsSilentAfterASecond) {
  LinkStats stats;
  EXPECT_TRUE(stats.silent(kStart));
  stats.record(kStart);
  EXPECT_FALSE(stats.silent(kStart + milliseconds(1000)));
  EXPECT_TRUE(stats.silent(kStart + milliseconds(1001)));
  EXPECT_EQ(stats.rate(kStart + milliseconds(1001)), 0u);
  EXPECT_EQ(stats.medianGap(kStart + milliseconds(1001)), Clock::duration{});
  EXPECT_EQ(stats.worstGap(kStart + milliseconds(1001)), Clock::duration{});
}

// A rate far past what a window of remembered arrivals holds is still counted whole, and the
// median comes from the latest arrivals.
TEST(LinkStats, CountsAFloodWhole) {
  LinkStats stats;
  const int arrivals = 500000;  // 500 kHz for a second, 2 us apart
  for (int i = 0; i < arrivals; ++i) {
    stats.record(kStart + microseconds(2 * i));
  }
  const auto now = kStart + microseconds(2 * (arrivals - 1));
  EXPECT_EQ(stats.rate(now), static_cast<std::size_t>(arrivals));
  EXPECT_EQ(stats.medianGap(now), microseconds(2));
  EXPECT_EQ(stats.worstGap(now), microseconds(2));
}

TEST(LinkStats, ForgetsEverythingOnReset) {
  LinkStats stats;
  stats.record(kStart);
  stats.record(kStart + milliseconds(500));
  stats.reset();
  stats.record(kStart + milliseconds(600));
  const auto now = kStart + milliseconds(600);
  EXPECT_EQ(stats.rate(now), 1u);
  EXPECT_EQ(stats.worstGap(now), Clock::duration{});
}

}  // namespace

struct StampCase {
  const char* what;
  std::chrono::milliseconds stampBeforeReading;  // how long before the reading it was stamped
  std::chrono::milliseconds age;                 // how old it counts as
};

class Arrival : public ::testing::TestWithParam<StampCase> {};

// A stamp counts by its age when read, within [0, kLongestAge].
TEST_P(Arrival, CountsByItsAgeOnTheSteadyClock) {
  const auto realNow = std::chrono::system_clock::time_point{} + std::chrono::hours(24 * 365 * 56);
  const auto steadyNow = kStart;
  EXPECT_EQ(steadyArrival(realNow - GetParam().stampBeforeReading, realNow, steadyNow),
            steadyNow - GetParam().age);
}

INSTANTIATE_TEST_SUITE_P(
    Stamps, Arrival,
    ::testing::Values(StampCase{"JustNow", milliseconds(0), milliseconds(0)},
                      StampCase{"Queued", milliseconds(3), milliseconds(3)},
                      StampCase{"ClockSteppedBack", milliseconds(-10000), milliseconds(0)},
                      StampCase{"ClockSteppedForward", milliseconds(10000), milliseconds(1000)}),
    [](const auto& test) { return std::string(test.param.what); });

// 50 Hz for two seconds, the system clock stepped back ten seconds halfway: the stats read from
// the converted stamps stay those of a steady 50 Hz link.
TEST(LinkStats, HoldsThroughAStepOfTheSystemClock) {
  LinkStats stats;
  auto realNow = std::chrono::system_clock::time_point{} + std::chrono::hours(24 * 365 * 56);
  Clock::time_point steadyNow = kStart;
  for (int i = 0; i < 100; ++i) {
    if (i == 50) {
      realNow -= std::chrono::seconds(10);
    }
    realNow += milliseconds(20);
    steadyNow += milliseconds(20);
    // Read a millisecond after it was stamped.
    stats.record(steadyArrival(realNow, realNow + milliseconds(1), steadyNow + milliseconds(1)));
  }
  const auto now = steadyNow + milliseconds(1);
  EXPECT_EQ(stats.rate(now), 50u);
  EXPECT_EQ(stats.medianGap(now), milliseconds(20));
  EXPECT_EQ(stats.worstGap(now), milliseconds(20));
  EXPECT_FALSE(stats.silent(now));
}
