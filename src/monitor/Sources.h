#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "monitor/LinkStats.h"
#include "net/Senders.h"

namespace joystick_udp {

// The senders heard, each with its own stats, so that two senders on one port show as two and
// their figures never blend: the kTracked most recently heard (SenderTable). Its memory is fixed
// when it is made.
class Sources {
 public:
  static constexpr std::size_t kTracked = 8;
  using Table = SenderTable<LinkStats, kTracked>;
  using Source = Table::Place;  // sender, heard (the latest arrival) and entry (the stats)

  // Records a datagram from the sender and returns its place.
  Source& heard(SenderId sender, LinkStats::Clock::time_point arrival);

  // Senders heard within the second before now, newest first, at most kTracked; the count.
  std::size_t recent(LinkStats::Clock::time_point now,
                     std::array<const Source*, kTracked>& newestFirst) const;

 private:
  Table table_;
};

}  // namespace joystick_udp
