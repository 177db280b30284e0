#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace joystick_udp {

class Key;

// MAVLink's signing time: 10-microsecond units since 2015-01-01 00:00:00 UTC.
std::uint64_t mavlinkTimeNow();

// One minute of signing time, how far a new stream may lag its receiver's clock.
inline constexpr std::uint64_t kMavlinkMinute = 60ull * 100000;

// The timestamps of the messages signed with a key: each above the one before, never back (a
// clock set back waits for nothing: the count goes on above it), and above every one that an
// earlier run used. A run reserves a minute ahead in the key's state file and moves the
// reservation on well before it is reached, off the pass's path; the next run starts above it,
// however soon it comes and wherever the clock stands. It is also a receiver's own time (the
// highest accepted, or the clock), which a new stream may lag by a minute at most.
// next() and heard() may be called from two threads at once.
class MavlinkClock {
 public:
  MavlinkClock() = default;
  MavlinkClock(const MavlinkClock&) = delete;
  MavlinkClock& operator=(const MavlinkClock&) = delete;

  // Starts above what the key's state file holds, and reserves the first minute; false with why
  // the state cannot be kept (its folder cannot be made, the file cannot be written).
  bool start(const Key& key, std::string& why);

  // The next timestamp to sign with.
  std::uint64_t next();

  // A receiver's own time: the clock, or the highest timestamp used or accepted.
  std::uint64_t own() const;
  // A timestamp accepted from a peer; the receiver's own time moves up to it.
  void heard(std::uint64_t timestamp);

  // Moves the reservation on where half of it is used: true where there was nothing to do or it
  // was written, false with why not. For the thread that may wait on a disk.
  bool keepAhead(std::string& why);

 private:
  bool reserve(std::uint64_t upTo, std::string& why);

  std::atomic<std::uint64_t> last_{0};
  std::uint64_t reserved_ = 0;  // the state file's: no later run starts at or below it
  std::string path_;
};

}  // namespace joystick_udp
