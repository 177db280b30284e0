#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

#include "console/LineLimit.h"
#include "net/Senders.h"

// Says the datagrams the guard does not forward, so that a flood from anywhere costs a few lines
// a second: the first from each sender in full, as "Not forwarded from <sender>: <why>", as far
// as the limit allows (LineLimit); the rest are counted, and told at most once an interval as
// "Not forwarded: <n> more datagram(s)". It knows the kTracked senders heard last (SenderTable).
// Its memory is fixed when it is made.
class Refusals {
 public:
  using Clock = LineLimit::Clock;
  static constexpr std::size_t kTracked = 16;

  enum class Why { NotFollowed, NotFrom, NoFrame, OutOfRange, TooFast };

  // One datagram not forwarded, from the sender; size is its own, and followed the sender
  // followed, for NotFollowed (its text, as sourceText() writes it).
  void refused(SenderId sender, Why why, std::size_t size, const char* followed,
               Clock::time_point now);

  // Tells the count still untold, once an interval has passed since the last line; or now.
  void tellDue(Clock::time_point now);
  void finish(Clock::time_point now);

 private:
  struct Told {
    bool told = false;  // a line has named it
    void reset() { told = false; }
  };
  void tellUntold(Clock::time_point now);

  SenderTable<Told, kTracked> senders_;
  LineLimit limit_;
};
