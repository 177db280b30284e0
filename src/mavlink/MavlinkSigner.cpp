/*
 * Computes MAVLink 2 signatures and appends them to messages. sign() takes the next timestamp from
 * the clock, writes the link id and timestamp after the checksum, and has mavlinkSignature() fill
 * the 6 bytes behind them.
 */
#include "mavlink/MavlinkSigner.h"

#include <algorithm>

#include "keys/Crypto.h"
#include "keys/Key.h"
#include "mavlink/MavlinkCodec.h"

namespace joystick_udp {

void mavlinkSignature(const Key& key, const unsigned char* message, std::size_t length,
                      std::uint8_t link, std::uint64_t timestamp, unsigned char* out) {
  // The message and the 7 bytes of link id and timestamp after it must together fit in
  // kMavlinkLongestFrame.
  unsigned char hashed[kKeyBytes + kMavlinkLongestFrame];
  std::copy(key.bytes(), key.bytes() + kKeyBytes, hashed);
  std::copy(message, message + length, hashed + kKeyBytes);
  std::size_t at = kKeyBytes + length;
  hashed[at++] = link;
  for (int i = 0; i < 6; ++i) {
    hashed[at++] = static_cast<unsigned char>(timestamp >> (8 * i));
  }
  unsigned char digest[kSha256Bytes];
  sha256(hashed, at, digest);
  std::copy(digest, digest + 6, out);
  forget(hashed, kKeyBytes);
}

std::size_t MavlinkSigner::sign(unsigned char* out, std::size_t length) {
  const std::uint64_t timestamp = clock_.next();
  out[length] = link_;
  for (int i = 0; i < 6; ++i) {
    out[length + 1 + static_cast<std::size_t>(i)] =
        static_cast<unsigned char>(timestamp >> (8 * i));
  }
  mavlinkSignature(key_, out, length, link_, timestamp, out + length + 7);
  return length + kMavlinkSignatureBytes;
}

}  // namespace joystick_udp
