#pragma once

#include <chrono>
#include <cstdint>
#include <deque>

// What the monitor knows about the stream: arrival times over the last second, for the rate
// and the gaps, and counts over the whole run. Feed it every datagram in arrival order.
class LinkStats {
 public:
  using Clock = std::chrono::steady_clock;

  void record(Clock::time_point arrival, bool frame, bool outOfRange);

  // Datagrams that arrived within the second before now.
  std::size_t rate(Clock::time_point now);
  // Median and longest gap between datagrams of that second; zero with fewer than two.
  Clock::duration medianGap(Clock::time_point now);
  Clock::duration worstGap(Clock::time_point now);
  // Nothing arrived within the last second (or ever).
  bool silent(Clock::time_point now) const;

  std::uint64_t datagrams() const { return datagrams_; }
  std::uint64_t malformed() const { return malformed_; }
  std::uint64_t outOfRange() const { return outOfRange_; }

 private:
  void forgetBefore(Clock::time_point now);

  std::deque<Clock::time_point> window_;  // arrivals of the last second, oldest first, bounded
  Clock::time_point last_{};
  std::uint64_t datagrams_ = 0;
  std::uint64_t malformed_ = 0;
  std::uint64_t outOfRange_ = 0;
};
