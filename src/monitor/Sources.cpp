/*
 * Files each arrival under its sender's own stats and lists the senders still active.
 */
#include "monitor/Sources.h"

#include <algorithm>

namespace joystick_udp {

Sources::Source& Sources::heard(SenderId sender, LinkStats::Clock::time_point arrival) {
  bool fresh = false;
  Source& source = table_.heard(sender, arrival, fresh);
  source.entry.record(arrival);
  return source;
}

std::size_t Sources::recent(LinkStats::Clock::time_point now,
                            std::array<const Source*, kTracked>& newestFirst) const {
  std::size_t count = 0;
  for (const Source& source : table_.places()) {
    // A sender last heard exactly one second ago still counts.
    if (source.used && now - source.heard <= std::chrono::seconds(1)) {
      newestFirst[count++] = &source;
    }
  }
  // Sorts only the first count pointers, as the places after them were not filled here.
  std::sort(newestFirst.begin(), newestFirst.begin() + static_cast<std::ptrdiff_t>(count),
            [](const Source* a, const Source* b) { return a->heard > b->heard; });
  return count;
}

}  // namespace joystick_udp
