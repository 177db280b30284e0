#pragma once

#include <chrono>
#include <cstddef>

#include "console/LineLimit.h"
#include "net/DatagramSocket.h"
#include "net/Senders.h"

namespace joystick_udp {

// The lines that say which datagrams a program does not take, so that a flood from anywhere
// costs a few lines a second: "<verb> from <sender>: <why>" on standard error, as far as the
// limit allows (LineLimit), the rest counted and said at most once an interval as "<verb>: <n>
// more datagram(s)". A sender can be named once only (Each::Sender: of the kTracked senders heard
// last, SenderTable), or at each datagram. Its memory is fixed when it is made.
class RefusedLines {
 public:
  using Clock = LineLimit::Clock;
  static constexpr std::size_t kTracked = 16;
  enum class Each { Datagram, Sender };

  // verb stays valid for the lines' lifetime ("Not forwarded").
  RefusedLines(const char* verb, Each each) : verb_(verb), each_(each) {}
  RefusedLines(const RefusedLines&) = delete;
  RefusedLines& operator=(const RefusedLines&) = delete;

  // A datagram not taken, from the sender: said in full with why, formatted as printf does, where
  // the limit allows, counted otherwise.
  void refused(SenderId sender, Clock::time_point now, const char* why, ...)
#if defined(__GNUC__)
      __attribute__((format(printf, 4, 5)))
#endif
      ;

  // Says the count not yet said, once an interval has passed since the last line.
  void sayDue(Clock::time_point now);
  // Says the count not yet said, at once; for the end.
  void finish(Clock::time_point now);

 private:
  struct Named {
    bool named = false;  // a line has named the sender
    void reset() { named = false; }
  };
  void sayCount(Clock::time_point now);

  const char* const verb_;
  const Each each_;
  SenderTable<Named, kTracked> senders_;
  LineLimit limit_;
};

}  // namespace joystick_udp
