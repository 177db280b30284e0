#pragma once

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>

namespace joystick_udp {

// A sender of datagrams, as a socket names it: its address and port, network byte order. The
// receiving side follows one (the monitor's recording, the guard), always by both, so that two
// programs on one host are two senders.
struct SenderId {
  std::uint32_t address = 0;
  std::uint16_t port = 0;

  bool operator==(const SenderId& other) const {
    return address == other.address && port == other.port;
  }
  bool operator!=(const SenderId& other) const { return !(*this == other); }
};

// The senders heard most recently, kSize at most, each with an entry of the caller's (which has
// void reset(), for a new sender), in memory fixed when the table is made: a sender not in the
// table takes a free place, or else the place of the one heard longest ago, its entry reset. The
// monitor's senders and the guard's refusals and candidates keep to it.
template <typename Entry, std::size_t kSize>
class SenderTable {
 public:
  using Clock = std::chrono::steady_clock;

  struct Place {
    SenderId sender;
    Clock::time_point heard{};  // the latest arrival from it
    bool used = false;
    Entry entry{};
  };

  // The sender's place, heard at arrival; fresh says whether it has just taken it.
  Place& heard(SenderId sender, Clock::time_point arrival, bool& fresh) {
    auto found = std::find_if(places_.begin(), places_.end(), [&sender](const Place& place) {
      return place.used && place.sender == sender;
    });
    fresh = found == places_.end();
    if (fresh) {
      found = std::min_element(places_.begin(), places_.end(), [](const Place& a, const Place& b) {
        return !a.used ? b.used : b.used && a.heard < b.heard;
      });
      found->sender = sender;
      found->heard = arrival;
      found->used = true;
      found->entry.reset();
    }
    found->heard = std::max(found->heard, arrival);  // arrivals of two batches may cross
    return *found;
  }

  const std::array<Place, kSize>& places() const { return places_; }

 private:
  std::array<Place, kSize> places_{};
};

}  // namespace joystick_udp
