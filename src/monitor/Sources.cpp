#include "monitor/Sources.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstdio>

Sources::Source& Sources::heard(const sockaddr_in& from, LinkStats::Clock::time_point arrival) {
  Source* oldest = &sources_[0];
  for (Source& source : sources_) {
    if (source.used && source.address == from.sin_addr.s_addr && source.port == from.sin_port) {
      oldest = &source;
      break;
    }
    if (!source.used || (oldest->used && source.lastHeard < oldest->lastHeard)) {
      oldest = &source;
    }
  }
  Source& source = *oldest;
  if (!source.used || source.address != from.sin_addr.s_addr || source.port != from.sin_port) {
    source.stats.reset();
    source.address = from.sin_addr.s_addr;
    source.port = from.sin_port;
    source.used = true;
  }
  source.lastHeard = std::max(source.lastHeard, arrival);
  source.stats.record(arrival);
  return source;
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

void sourceText(std::uint32_t address, std::uint16_t port, char* text) {
  in_addr raw{};
  raw.s_addr = address;
  char dotted[INET_ADDRSTRLEN] = "?";
  inet_ntop(AF_INET, &raw, dotted, sizeof dotted);
  std::snprintf(text, kSourceTextSize, "%s:%u", dotted, static_cast<unsigned>(ntohs(port)));
}
