/*
 * Keeps the last second of one stream in two fixed stores: a table of millisecond buckets, which
 * gives the rate and the worst gap, and a ring of arrival times, which gives the median. record()
 * feeds both. The queries are handed the present time and pass over what has aged out, so nothing
 * has to be cleared as time goes by.
 */
#include "monitor/LinkStats.h"

#include <algorithm>

namespace joystick_udp {

namespace {
constexpr auto kWindow = std::chrono::seconds(1);
}  // namespace

LinkStats::LinkStats() : recent_(kRecentArrivals), gaps_(kRecentArrivals) {}

// The ring's old times can stay: with held_ at 0 no query reads them.
void LinkStats::reset() {
  buckets_.fill(Bucket{});
  next_ = 0;
  held_ = 0;
  last_ = {};
}

std::int64_t LinkStats::millisecondOf(Clock::time_point time) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
}

bool LinkStats::inWindow(const Bucket& bucket, std::int64_t now) {
  // At now = 5000 the buckets of 4000 to 5000 count and 3999 does not; one later than now is left
  // out too.
  return bucket.millisecond >= 0 && bucket.millisecond <= now &&
         now - bucket.millisecond < kBuckets;
}

void LinkStats::record(Clock::time_point arrival) {
  const std::int64_t millisecond = millisecondOf(arrival);
  // The second modulo keeps the index from going negative: millisecond -1 lands in bucket 1000.
  Bucket& bucket =
      buckets_[static_cast<std::size_t>(((millisecond % kBuckets) + kBuckets) % kBuckets)];
  // Another millisecond here is left from an earlier lap of the table, so its figures go before
  // this arrival is counted.
  if (bucket.millisecond != millisecond) {
    bucket = Bucket{millisecond, 0, {}};
  }
  ++bucket.arrivals;
  if (held_ > 0) {
    // A gap belongs to the bucket of the arrival that ends it, so one longer than a second still
    // shows.
    bucket.worstGap = std::max(bucket.worstGap, arrival - last_);
  }
  recent_[next_] = arrival;
  next_ = (next_ + 1) % kRecentArrivals;
  held_ = std::min(held_ + 1, kRecentArrivals);
  last_ = arrival;
}

std::size_t LinkStats::rate(Clock::time_point now) const {
  const std::int64_t millisecond = millisecondOf(now);
  std::size_t arrivals = 0;
  for (const Bucket& bucket : buckets_) {
    arrivals += inWindow(bucket, millisecond) ? bucket.arrivals : 0;
  }
  return arrivals;
}

LinkStats::Clock::duration LinkStats::medianGap(Clock::time_point now) {
  // Walks back from the latest arrival while arrivals stay within the second.
  std::size_t count = 0;
  for (std::size_t i = 1; i < held_; ++i) {
    // next_ is one past the latest arrival. Adding kRecentArrivals first keeps the unsigned
    // subtraction from wrapping: with next_ = 0 and i = 1 this reads index 16383, and earlier
    // reads 16382.
    const Clock::time_point later = recent_[(next_ + kRecentArrivals - i) % kRecentArrivals];
    const Clock::time_point earlier = recent_[(next_ + kRecentArrivals - i - 1) % kRecentArrivals];
    if (now - earlier > kWindow) {
      break;
    }
    gaps_[count++] = later - earlier;
  }
  if (count == 0) {
    return {};
  }
  const auto middle = gaps_.begin() + static_cast<std::ptrdiff_t>(count / 2);
  // Only the first count entries are of this call. An even count takes the upper of the middle
  // two: of 4 gaps, index 2 once ordered.
  std::nth_element(gaps_.begin(), middle, gaps_.begin() + static_cast<std::ptrdiff_t>(count));
  return *middle;
}

LinkStats::Clock::duration LinkStats::worstGap(Clock::time_point now) const {
  const std::int64_t millisecond = millisecondOf(now);
  Clock::duration worst{};
  for (const Bucket& bucket : buckets_) {
    if (inWindow(bucket, millisecond)) {
      worst = std::max(worst, bucket.worstGap);
    }
  }
  return worst;
}

bool LinkStats::silent(Clock::time_point now) const { return held_ == 0 || now - last_ > kWindow; }

}  // namespace joystick_udp
