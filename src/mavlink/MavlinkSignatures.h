#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "mavlink/MavlinkClock.h"

namespace joystick_udp {

class Key;

// What a received message's signature says: signed with the key and fresh (Good), not signed
// (Unsigned), signed with another key or changed on the way (Forged), or signed with the key but
// at a time already seen (Replayed), or, for a stream not heard before, more than a minute
// behind the receiver's own time (Old).
enum class Signature { Good, Unsigned, Forged, Replayed, Old };

// A receiver's check of MAVLink 2 signatures, by MAVLink's rule: the signature must hold; a
// stream (system id, component id, link id) not heard before is taken only within a minute of the
// receiver's own time (MavlinkClock::own()); after that each of its timestamps must be above the
// last one taken. It knows the kStreams streams heard last, and moves the clock up to what it
// takes. The key and the clock outlive it; its memory is fixed when it is made.
class MavlinkSignatures {
 public:
  static constexpr std::size_t kStreams = 16;

  MavlinkSignatures(const Key& key, MavlinkClock& clock) : key_(key), clock_(clock) {}
  MavlinkSignatures(const MavlinkSignatures&) = delete;
  MavlinkSignatures& operator=(const MavlinkSignatures&) = delete;

  // Checks one whole message of length bytes, as decodeMavlink() took it (used); a Good one is
  // remembered as its stream's latest.
  Signature check(const unsigned char* message, std::size_t length);

  // The same, without the key: whether the message is signed at all.
  static bool isSigned(const unsigned char* message, std::size_t length);

 private:
  struct Stream {
    std::uint32_t id = 0;  // system, component and link id; 0 for none
    std::uint64_t last = 0;
    std::uint64_t heard = 0;  // when it was last taken, by count, for the one to forget
  };

  const Key& key_;
  MavlinkClock& clock_;
  std::array<Stream, kStreams> streams_{};
  std::uint64_t count_ = 0;
};

}  // namespace joystick_udp
