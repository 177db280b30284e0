/*
 * Turns the first line of a key file into a key, and writes new key files that the same reading
 * accepts. load() takes the file's bytes through TextDecoder to text, hashes the first line into
 * bytes_ and prepares hmac_ from that, wiping the buffers it used on the way. stateName() hashes
 * bytes_ again under a label, so it means something only after a load() that returned true.
 */
#include "keys/Key.h"

#include <sodium.h>

#include <algorithm>

#include "keys/KeyFile.h"
#include "text/TextDecoder.h"

namespace joystick_udp {

Key::~Key() {
  forget(bytes_, sizeof bytes_);
  forget(hmac_.state, sizeof hmac_.state);
}

bool Key::load(const char* path, std::string& why) {
  // Cleared first, so that every early return leaves the key marked as not loaded. bytes_ and
  // hmac_ keep what they held before, and loaded() alone tells whether they count.
  loaded_ = false;
  if (!startCrypto()) {
    why = "libsodium cannot start: the system gives no random bytes";
    return false;
  }
  std::string raw;
  if (!readKeyFile(path, raw, why)) {
    return false;
  }
  if (raw.empty()) {
    why = "it is empty";
    return false;
  }
  TextDecoder decoder;
  std::string text(TextDecoder::room(raw.size()), '\0');
  // The string is made large enough beforehand, as decode() writes straight into it, and is then
  // cut to the length decode() returns.
  text.resize(decoder.decode(raw.data(), raw.size(), text.data(), true));
  forget(raw.data(), raw.size());
  bool good = false;
  if (text.find('\0') != std::string::npos) {
    why = TextDecoder::kNoText;
  } else {
    // The passphrase ends at the first CR or LF: "secret\r\nnote" gives length 6. Without a line
    // end the whole text is the passphrase, and spaces count as part of it.
    const std::size_t end = text.find_first_of("\r\n");
    const std::size_t length = end == std::string::npos ? text.size() : end;
    if (length == 0) {
      why = "its first line, the passphrase, is empty";
    } else {
      unsigned char digest[kSha256Bytes];
      sha256(reinterpret_cast<const unsigned char*>(text.data()), length, digest);
      std::copy(digest, digest + kKeyBytes, bytes_);
      forget(digest, sizeof digest);
      prepareHmac(bytes_, hmac_);
      good = true;
    }
  }
  forget(text.data(), text.size());
  loaded_ = good;
  return good;
}

std::string Key::stateName() const {
  // A digest of a label and the key: it names the key's state, and leads back to nothing.
  static const char kLabel[] = "joystick-udp state of a key";
  // The label goes in without its terminating NUL, hence the - 1 here and in both copies.
  unsigned char message[sizeof kLabel - 1 + kKeyBytes];
  std::copy(kLabel, kLabel + sizeof kLabel - 1, message);
  std::copy(bytes_, bytes_ + kKeyBytes, message + sizeof kLabel - 1);
  unsigned char digest[kSha256Bytes];
  sha256(message, sizeof message, digest);
  forget(message, sizeof message);
  static const char kHex[] = "0123456789abcdef";
  std::string name = "key-";
  // Eight digest bytes give 16 hex digits, high half first (0xA7 becomes "a7"), so a name is
  // always 20 characters long. Changing the label or this count would give existing keys new
  // names, and what was kept under the old ones would not be found.
  for (std::size_t i = 0; i < 8; ++i) {
    name += kHex[digest[i] >> 4];
    name += kHex[digest[i] & 0x0F];
  }
  return name;
}

bool makeKeyFile(const char* path, std::string& why) {
  if (!startCrypto()) {
    why = "libsodium cannot start: the system gives no random bytes";
    return false;
  }
  unsigned char random[32];
  randomBytes(random, sizeof random);
  char passphrase[sodium_base64_ENCODED_LEN(sizeof random,
                                            sodium_base64_VARIANT_URLSAFE_NO_PADDING)];
  sodium_bin2base64(passphrase, sizeof passphrase, random, sizeof random,
                    sodium_base64_VARIANT_URLSAFE_NO_PADDING);
  forget(random, sizeof random);
  std::string text;
  // 32 bytes encode to 43 characters and a NUL, so 45 are reserved for the 44 that the passphrase
  // and its newline take.
  text.reserve(sizeof passphrase + 1);  // no copy of it left behind in a grown string
  text.append(passphrase);
  text += '\n';
  forget(passphrase, sizeof passphrase);
  const bool made = makeOwnFile(path, text, why);
  forget(text.data(), text.size());
  return made;
}

}  // namespace joystick_udp
