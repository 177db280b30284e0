#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace joystick_udp {

// Bytes as the golden vectors and the peers write them: lowercase hexadecimal, two digits each.

inline std::string hexOf(const std::vector<unsigned char>& bytes) {
  static const char* const kDigits = "0123456789abcdef";
  std::string hex;
  for (const unsigned char byte : bytes) {
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 0xF];
  }
  return hex;
}

// The bytes of the digits, up to a line end; what follows the last whole pair is left out.
inline std::vector<unsigned char> bytesOfHex(const std::string& hex) {
  std::vector<unsigned char> bytes;
  for (std::size_t i = 0; i + 1 < hex.size() && hex[i] != '\n'; i += 2) {
    bytes.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

}  // namespace joystick_udp
