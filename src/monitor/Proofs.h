#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "mavlink/MavlinkClock.h"
#include "mavlink/MavlinkSignatures.h"
#include "net/DatagramSocket.h"
#include "wire/FrameCodec.h"

namespace joystick_udp {

class Key;

// What joystick-udp-monitor makes of the proof a stream carries. With --key it checks each
// frame's trailer (FrameTrailer.h: proven, not proven, a counter taken already, or no trailer at
// all) and each MAVLink message's signature (MavlinkSignatures: signed with the key, signed with
// another key or changed, unsigned, replayed, or a new stream over a minute old); without it, a
// frame with a trailer is read all the same, and said to be unchecked. It counts each kind for
// the screen. The key outlives it; its memory is fixed when it is made.
class Proofs {
 public:
  enum class Word {
    None,       // nothing to say: no key, no trailer
    Unchecked,  // a trailer, and no key to check it with
    Proven,     // a frame the key proves, its counter above the last
    NotProven,  // a frame with a trailer the key does not prove
    Replayed,   // proven, its counter taken already; or a MAVLink signature's time
    NoTrailer,  // with the key, a frame without one
    Signed,     // a MAVLink message signed with the key, and fresh
    OtherKey,   // signed with another key, or changed on the way
    Unsigned,   // with the key, a MAVLink message without a signature
    Old,        // signed with the key, a new stream over a minute behind this clock
  };

  explicit Proofs(const Key* key);
  Proofs(const Proofs&) = delete;
  Proofs& operator=(const Proofs&) = delete;

  // A datagram read as a frame of so many channels, with a trailer or without: the frame in
  // decoded (as decodeDatagram() reads it), and the word for it.
  Word frame(const ReceivedDatagram& datagram, int channels, DecodedDatagram& decoded);
  // A datagram that is one whole MAVLink message.
  Word message(const ReceivedDatagram& datagram);

  // The screen's line of the counts; empty while there is nothing to say.
  std::string screenLine() const;

  // The word as the per-datagram lines end with it (" proven"); empty for None.
  static const char* text(Word word);

 private:
  Word count(Word word);

  const Key* const key_;
  MavlinkClock clock_;  // the receiver's own time, kept in memory only
  std::optional<MavlinkSignatures> signatures_;
  bool counted_ = false;
  std::uint64_t lastCounter_ = 0;
  std::uint64_t counts_[10] = {};  // by Word
};

}  // namespace joystick_udp
