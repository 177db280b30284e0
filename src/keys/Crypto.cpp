/*
 * Hands hashing, keyed hashing, random bytes, comparison and wiping to libsodium. prepareHmac()
 * leaves a keyed state in an HmacKey, and hmacSha256() continues from it for each message, so one
 * prepared key serves many messages unchanged. startCrypto() has to succeed before the rest is
 * used.
 */
#include "keys/Crypto.h"

#include <sodium.h>

#include <cstring>

namespace joystick_udp {

static_assert(kSha256Bytes == crypto_hash_sha256_BYTES);
static_assert(kSha256Bytes == crypto_auth_hmacsha256_KEYBYTES);
static_assert(kSha256Bytes == crypto_auth_hmacsha256_BYTES);

// sodium_init() gives 0 the first time, 1 when libsodium already runs and -1 on failure, so a
// repeated call, as from Key::load() and then makeKeyFile(), still counts as success.
bool startCrypto() { return sodium_init() >= 0; }

void sha256(const unsigned char* data, std::size_t size, unsigned char (&digest)[kSha256Bytes]) {
  crypto_hash_sha256(digest, data, size);
}

// HmacKey keeps the state as plain bytes, so that its header needs no libsodium. The casts below
// hold only while size and alignment agree, so a libsodium with another layout stops the build
// here.
static_assert(sizeof(crypto_auth_hmacsha256_state) == HmacKey::kStateBytes);
static_assert(alignof(crypto_auth_hmacsha256_state) <= alignof(HmacKey));

void prepareHmac(const unsigned char* key, HmacKey& prepared) {
  crypto_auth_hmacsha256_init(reinterpret_cast<crypto_auth_hmacsha256_state*>(prepared.state), key,
                              kSha256Bytes);
}

void hmacSha256(const HmacKey& prepared, const unsigned char* data, std::size_t size,
                unsigned char (&mac)[kSha256Bytes]) {
  // The prepared state goes on from a copy, as libsodium's final step changes the state it ends.
  crypto_auth_hmacsha256_state state;
  std::memcpy(&state, prepared.state, sizeof state);
  crypto_auth_hmacsha256_update(&state, data, size);
  crypto_auth_hmacsha256_final(&state, mac);
  // The copy was derived from the key, so it is wiped like the key itself.
  sodium_memzero(&state, sizeof state);
}

void randomBytes(unsigned char* out, std::size_t size) { randombytes_buf(out, size); }

bool sameBytes(const unsigned char* a, const unsigned char* b, std::size_t size) {
  return sodium_memcmp(a, b, size) == 0;
}

void forget(void* data, std::size_t size) { sodium_memzero(data, size); }

}  // namespace joystick_udp
