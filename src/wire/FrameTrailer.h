#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "wire/FrameCodec.h"

namespace joystick_udp {

class Key;

// The trailer that proves a frame (--key without --mavlink), after the frame's bytes: a counter
// of 8 bytes and the first 16 bytes of HMAC-SHA-256 with the key over the frame's bytes and the
// counter's. The counter, least significant byte first, rises with every frame a sender sends
// (FrameCounter), so a receiver takes each once and in order; a datagram with the trailer is
// kTrailerBytes longer than its frame.
inline constexpr std::size_t kCounterBytes = 8;
inline constexpr std::size_t kMacBytes = 16;
inline constexpr std::size_t kTrailerBytes = kCounterBytes + kMacBytes;
inline constexpr std::size_t kLongestSealed = kFrameBytes + kTrailerBytes;

// A sender's counter: microseconds of Unix time, or one more than the last where the clock has
// not moved on (or was set back), so that it always rises and needs nothing kept between runs.
// next() may be called from several threads.
class FrameCounter {
 public:
  std::uint64_t next();

 private:
  std::atomic<std::uint64_t> last_{0};
};

// The counter's clock: microseconds of Unix time.
std::uint64_t counterTimeNow();

// One minute of the counter, how far a sender's first frame may be from the receiver's clock.
inline constexpr std::uint64_t kCounterMinute = 60ull * 1000000;

// Whether a first counter is over a minute from the receiver's clock, either way: an old frame
// replayed, or a sender whose clock is wrong (whose counters would hold up the next sender's).
bool offTheClock(std::uint64_t counter);

// Writes the trailer after the frame's frameBytes at datagram, which holds kTrailerBytes more;
// returns the datagram's size.
std::size_t sealFrame(const Key& key, std::uint64_t counter, unsigned char* datagram,
                      std::size_t frameBytes);

// What a datagram's trailer says: proven by the key (Proven, counter set), no trailer on a frame
// (Bare: a datagram of a frame's size), a datagram of no frame's size with a trailer or without
// (Cut), or a MAC that does not hold (Forged: another key, or bytes changed on the way).
enum class Trailer { Proven, Bare, Cut, Forged };

// Reads size bytes at data, anything a network peer sent; frameBytes is set to the frame's size
// for Proven and Forged (and Bare).
Trailer readTrailer(const Key& key, const unsigned char* data, std::size_t size,
                    std::size_t& frameBytes, std::uint64_t& counter);

// The frame's size in a datagram of this size that ends in a trailer; 0 where there is none.
std::size_t frameBytesBeforeTrailer(std::size_t size);

}  // namespace joystick_udp
