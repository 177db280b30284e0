#pragma once

#include <cstddef>
#include <cstdint>

#include "mavlink/MavlinkClock.h"

namespace joystick_udp {

class Key;

// Signs MAVLink 2 messages as MAVLink signs them: after the checksum, the link id, the timestamp
// (MavlinkClock, 48 bits, least significant first) and the first 6 bytes of SHA-256 over the key,
// the header (its flags saying signed), the payload as sent, the checksum, the link id and the
// timestamp. The key and the clock outlive it.
class MavlinkSigner {
 public:
  MavlinkSigner(const Key& key, MavlinkClock& clock, std::uint8_t link)
      : key_(key), clock_(clock), link_(link) {}
  MavlinkSigner(const MavlinkSigner&) = delete;
  MavlinkSigner& operator=(const MavlinkSigner&) = delete;

  // Appends the signature to the message of length bytes at out, whose header says it is signed
  // and whose checksum is in place; out holds kMavlinkSignatureBytes more. Returns the new length.
  std::size_t sign(unsigned char* out, std::size_t length);

  const Key& key() const { return key_; }
  MavlinkClock& clock() { return clock_; }

 private:
  const Key& key_;
  MavlinkClock& clock_;
  const std::uint8_t link_;
};

// The signature a message of length bytes (up to its checksum), a link id and a timestamp take
// with the key: 6 bytes at out.
void mavlinkSignature(const Key& key, const unsigned char* message, std::size_t length,
                      std::uint8_t link, std::uint64_t timestamp, unsigned char* out);

}  // namespace joystick_udp
