#include "monitor/Sources.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <tuple>

Sources::Source& Sources::heard(std::uint32_t address, std::uint16_t port,
                                LinkStats::Clock::time_point arrival) {
  const auto same = [&](const Source& source) {
    return source.used && source.address == address && source.port == port;
  };
  auto found = std::find_if(sources_.begin(), sources_.end(), same);
  if (found == sources_.end()) {
    // A free entry first, else the one heard longest ago.
    found =
        std::min_element(sources_.begin(), sources_.end(), [](const Source& a, const Source& b) {
          return std::tie(a.used, a.lastHeard) < std::tie(b.used, b.lastHeard);
        });
    found->stats.reset();
    found->address = address;
    found->port = port;
    found->used = true;
    found->lastHeard = arrival;
  }
  found->lastHeard = std::max(found->lastHeard, arrival);
  found->stats.record(arrival);
  return *found;
}

std::size_t Sources::recent(LinkStats::Clock::time_point now,
                            std::array<const Source*, kTracked>& newestFirst) const {
  std::size_t count = 0;
  for (const Source& source : sources_) {
    if (source.used && now - source.lastHeard <= std::chrono::seconds(1)) {
      newestFirst[count++] = &source;
    }
  }
  std::sort(newestFirst.begin(), newestFirst.begin() + static_cast<std::ptrdiff_t>(count),
            [](const Source* a, const Source* b) { return a->lastHeard > b->lastHeard; });
  return count;
}
