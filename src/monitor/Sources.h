#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "monitor/LinkStats.h"
#include "net/DatagramSocket.h"

// The senders heard, each with its own stats, so that two senders on one port show as two and
// their figures never blend. It tracks the kTracked most recently heard; a new sender takes the
// place of the one heard longest ago. Its memory is fixed when it is made.
class Sources {
 public:
  static constexpr std::size_t kTracked = 8;

  struct Source {
    std::uint32_t address = 0;  // network byte order, as a socket address holds it
    std::uint16_t port = 0;     // network byte order
    LinkStats::Clock::time_point lastHeard{};
    LinkStats stats;
    bool used = false;
  };

  // Records a datagram from address:port (network byte order) and returns its sender's entry.
  Source& heard(std::uint32_t address, std::uint16_t port, LinkStats::Clock::time_point arrival);

  // Senders heard within the second before now, newest first, at most kTracked; the count.
  std::size_t recent(LinkStats::Clock::time_point now,
                     std::array<const Source*, kTracked>& newestFirst) const;

 private:
  std::array<Source, kTracked> sources_;
};
