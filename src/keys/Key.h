#pragma once

#include <cstddef>
#include <string>

#include "keys/Crypto.h"

namespace joystick_udp {

inline constexpr std::size_t kKeyBytes = kSha256Bytes;

// The 32-byte key that a stream is proven with (--key), made from a passphrase as ground stations
// make it: SHA-256 of the passphrase's bytes, the first line of the key file without its end. The
// file may be any text an editor saves (TextDecoder), so the passphrase's bytes are its UTF-8.
// Owns the key and wipes it when it goes; it is never copied, printed or written anywhere.
class Key {
 public:
  Key() = default;
  ~Key();
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;

  // Reads the key file; false with why not, in words that do not name the file ("it is empty",
  // "its first line is empty", "others may read or change it ...", the system's words).
  bool load(const char* path, std::string& why);

  bool loaded() const { return loaded_; }
  const unsigned char* bytes() const { return bytes_; }
  // The key prepared for HMAC-SHA-256, as the frame's trailer uses it.
  const HmacKey& hmacKey() const { return hmac_; }

  // A name for what this key needs kept between runs (the last MAVLink timestamp): a digest of
  // the key that tells nothing of it, as file names take it.
  std::string stateName() const;

 private:
  unsigned char bytes_[kKeyBytes] = {};
  HmacKey hmac_{};
  bool loaded_ = false;
};

// The passphrase's length that --make-key writes: 32 random bytes, in URL-safe Base64.
inline constexpr std::size_t kMadePassphraseLength = 43;

// Makes a new key file at path: a passphrase of 32 random bytes from the system's source, its
// owner's alone, never over a file that is there; false with why not.
bool makeKeyFile(const char* path, std::string& why);

}  // namespace joystick_udp
