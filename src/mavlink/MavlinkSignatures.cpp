/*
 * Decides whether a received message was signed with the key and is fresh. check() reads the link
 * id and timestamp behind the checksum, recomputes the signature, then holds the timestamp against
 * the last one taken from the same stream or, for a new stream, against the clock. Only a Good
 * message changes the streams, the count or the clock.
 */
#include "mavlink/MavlinkSignatures.h"

#include "keys/Crypto.h"
#include "keys/Key.h"
#include "mavlink/MavlinkCodec.h"
#include "mavlink/MavlinkSigner.h"

namespace joystick_udp {

bool MavlinkSignatures::isSigned(const unsigned char* message, std::size_t length) {
  return length > kMavlinkHeaderBytes + kMavlinkChecksumBytes + kMavlinkSignatureBytes &&
         message[0] == kMavlinkStart && (message[2] & kMavlinkSigned) != 0;
}

Signature MavlinkSignatures::check(const unsigned char* message, std::size_t length) {
  if (!isSigned(message, length)) {
    return Signature::Unsigned;
  }
  const std::size_t signedLength = length - kMavlinkSignatureBytes;
  const unsigned char* const tail = message + signedLength;
  const std::uint8_t link = tail[0];
  std::uint64_t timestamp = 0;
  for (int i = 0; i < 6; ++i) {
    timestamp |= static_cast<std::uint64_t>(tail[1 + i]) << (8 * i);
  }
  unsigned char expected[6];
  mavlinkSignature(key_, message, signedLength, link, timestamp, expected);
  if (!sameBytes(expected, tail + 7, sizeof expected)) {
    return Signature::Forged;
  }
  // Bit 24 keeps a real id apart from the 0 of an unused slot: system 1, component 1, link 0 gives
  // 0x01010100.
  const std::uint32_t id = 1u << 24 | static_cast<std::uint32_t>(message[5]) << 16 |
                           static_cast<std::uint32_t>(message[6]) << 8 | link;
  Stream* stream = nullptr;
  Stream* oldest = &streams_[0];
  for (Stream& each : streams_) {
    if (each.id == id) {
      stream = &each;
      break;
    }
    // An unused slot has heard 0 and a used one at least 1, so free slots go before a stream is
    // forgotten.
    if (each.heard < oldest->heard) {
      oldest = &each;
    }
  }
  if (stream == nullptr) {
    if (timestamp + kMavlinkMinute < clock_.own()) {
      return Signature::Old;
    }
    stream = oldest;
    *stream = Stream{id, 0, 0};
  } else if (timestamp <= stream->last) {
    return Signature::Replayed;
  }
  stream->last = timestamp;
  stream->heard = ++count_;
  clock_.heard(timestamp);
  return Signature::Good;
}

}  // namespace joystick_udp
