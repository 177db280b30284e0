#include "app/Pause.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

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

class PauseLength : public ::testing::TestWithParam<std::int64_t> {};

// Never short: a wait that ends early is followed by another for what is left. Not a pause of
// a different scale either (seconds for milliseconds); how close to the period it ends is the
// benchmarks' to measure.
TEST_P(PauseLength, LastsThePeriod) {
  const milliseconds period(GetParam());
  std::vector<std::chrono::steady_clock::duration> lengths;
  for (int i = 0; i < 5; ++i) {
    const auto start = std::chrono::steady_clock::now();
    pauseFor(GetParam());
    lengths.push_back(std::chrono::steady_clock::now() - start);
    EXPECT_GE(lengths.back(), period);
  }
  std::sort(lengths.begin(), lengths.end());
  EXPECT_LT(lengths[lengths.size() / 2], period + milliseconds(500));
}

INSTANTIATE_TEST_SUITE_P(Periods, PauseLength, ::testing::Values(1, 2, 7, 20));

}  // namespace
