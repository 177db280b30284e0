#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <vector>

namespace joystick_udp {

// What the monitor knows about one sender's stream over the last second: the arrival count, the
// median and the longest gap. Its memory is fixed when it is made, so a flood costs no more than
// a trickle. Feed it every datagram of that sender in arrival order.
class LinkStats {
 public:
  // Arrivals and now on the steady clock, which no correction of the system clock steps.
  using Clock = std::chrono::steady_clock;

  LinkStats();

  // Forgets everything, for a new sender.
  void reset();
  void record(Clock::time_point arrival);

  // Datagrams that arrived within the second before now, however many.
  std::size_t rate(Clock::time_point now) const;
  // Median gap between the datagrams of that second (of its latest kRecentArrivals when there
  // were more); zero with fewer than two.
  Clock::duration medianGap(Clock::time_point now);
  // Longest gap ending within that second.
  Clock::duration worstGap(Clock::time_point now) const;
  // Nothing arrived within the last second (or ever).
  bool silent(Clock::time_point now) const;

  static constexpr std::size_t kRecentArrivals = 16384;

 private:
  // One bucket per millisecond of the last second, the current one included.
  static constexpr std::int64_t kBuckets = 1001;
  struct Bucket {
    std::int64_t millisecond = -1;  // which millisecond the bucket holds; -1 for none
    std::uint32_t arrivals = 0;
    Clock::duration worstGap{};
  };

  static std::int64_t millisecondOf(Clock::time_point time);
  static bool inWindow(const Bucket& bucket, std::int64_t now);

  std::array<Bucket, kBuckets> buckets_{};
  std::vector<Clock::time_point> recent_;  // a ring of the latest arrivals; sized once
  std::vector<Clock::duration> gaps_;      // room for medianGap's work; sized once
  std::size_t next_ = 0;                   // where the next arrival goes in recent_
  std::size_t held_ = 0;                   // arrivals in recent_, at most kRecentArrivals
  Clock::time_point last_{};               // valid once held_ > 0
};

}  // namespace joystick_udp
