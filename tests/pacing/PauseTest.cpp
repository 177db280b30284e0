#include "pacing/Pause.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "pacing/PausePlatform.h"

using namespace joystick_udp;

namespace {

using std::chrono::hours;
using std::chrono::milliseconds;
using std::chrono::nanoseconds;

struct WaitCase {
  nanoseconds remaining;
  std::int64_t waitMs;
};

class Wait : public ::testing::TestWithParam<WaitCase> {};

TEST_P(Wait, RoundsUpToWholeMilliseconds) {
  EXPECT_EQ(waitMilliseconds(GetParam().remaining), GetParam().waitMs);
}

INSTANTIATE_TEST_SUITE_P(Remaining, Wait,
                         ::testing::Values(WaitCase{nanoseconds(0), 0}, WaitCase{nanoseconds(1), 1},
                                           WaitCase{nanoseconds(999'999), 1},
                                           WaitCase{milliseconds(1), 1},
                                           WaitCase{milliseconds(1) + nanoseconds(1), 2},
                                           WaitCase{milliseconds(333), 333},
                                           WaitCase{hours(24), 86'400'000},
                                           WaitCase{hours(25), 86'400'000}));

struct LengthCase {
  std::int64_t periodMs;
  bool highResolution;  // Windows' high-resolution timer, or whole-millisecond sleeps
};

class PauseLength : public ::testing::TestWithParam<LengthCase> {};

// Never short: a wait that ends early is followed by another for what is left. Not a pause of
// a different scale either (seconds for milliseconds); how close to the period it ends is the
// benchmarks' to measure. Both ways of waiting that Windows may have (Linux has one).
TEST_P(PauseLength, LastsThePeriod) {
  preparePauses(GetParam().highResolution);
  const milliseconds period(GetParam().periodMs);
  std::vector<std::chrono::steady_clock::duration> lengths;
  for (int i = 0; i < 5; ++i) {
    const auto start = std::chrono::steady_clock::now();
    pauseFor(GetParam().periodMs);
    lengths.push_back(std::chrono::steady_clock::now() - start);
    EXPECT_GE(lengths.back(), period);
  }
  std::sort(lengths.begin(), lengths.end());
  EXPECT_LT(lengths[lengths.size() / 2], period + milliseconds(500));
  // The deadline itself, also one that is already past.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::microseconds(1500);
  pauseUntil(deadline);
  EXPECT_GE(std::chrono::steady_clock::now(), deadline);
  pauseUntil(deadline - std::chrono::seconds(1));
  preparePauses();
}

INSTANTIATE_TEST_SUITE_P(Periods, PauseLength,
                         ::testing::Values(LengthCase{1, true}, LengthCase{2, true},
                                           LengthCase{7, true}, LengthCase{20, true},
                                           LengthCase{1, false}, LengthCase{7, false}));

// Where the system offers a finer timer than whole milliseconds (Linux, Windows 10 from 1803 on,
// Wine), the waits use it unless told not to.
TEST(Pause, UsesTheFinestTimerThereIs) {
  EXPECT_TRUE(preparePauses(true));
  preparePauses();
}

}  // namespace
