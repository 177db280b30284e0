#pragma once

#include <cstddef>
#include <cstdint>

namespace joystick_udp {

// The cryptography the programs use, all of it libsodium's, none written here: SHA-256,
// HMAC-SHA-256, the system's random bytes and comparisons in constant time. startCrypto() comes
// first, once; every call is then safe on any thread.

inline constexpr std::size_t kSha256Bytes = 32;

// Starts libsodium; false where it cannot (it found no source of random bytes).
bool startCrypto();

void sha256(const unsigned char* data, std::size_t size, unsigned char (&digest)[kSha256Bytes]);

// HMAC-SHA-256 with one key, many times: the key's part of the work (its two padded blocks) is
// done once, when it is prepared, so that each MAC then costs the hashing of its data alone. It
// holds what leads to the key: wipe it with forget() when it goes.
struct HmacKey {
  static constexpr std::size_t kStateBytes = 208;  // libsodium's two SHA-256 states
  alignas(16) unsigned char state[kStateBytes];
};

// Prepares the HMAC of a key of kSha256Bytes.
void prepareHmac(const unsigned char* key, HmacKey& prepared);

// HMAC-SHA-256 of the data with the prepared key.
void hmacSha256(const HmacKey& prepared, const unsigned char* data, std::size_t size,
                unsigned char (&mac)[kSha256Bytes]);

// Fills out with bytes from the system's random source.
void randomBytes(unsigned char* out, std::size_t size);

// Whether the two runs of bytes are equal, in a time that does not depend on where they differ.
bool sameBytes(const unsigned char* a, const unsigned char* b, std::size_t size);

// Overwrites a secret so that no copy of it outlives its use, where the compiler would drop a
// plain write to memory that is not read again.
void forget(void* data, std::size_t size);

}  // namespace joystick_udp
