#include "net/AddressLookup.h"

#include <cstring>

#include "net/SocketPlatform.h"

namespace joystick_udp {

namespace {

bool isNameByte(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_' || c >= 0x80;
}

}  // namespace

bool isHostName(const char* text) {
  const std::size_t length = std::strlen(text);
  if (length == 0 || length > 253) {
    return false;
  }
  std::size_t label = 0;  // bytes of the label so far
  bool digitsOnly = true;
  for (std::size_t i = 0; i < length; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c != '.') {
      if (!isNameByte(c) || ++label > 63) {
        return false;
      }
      digitsOnly = digitsOnly && c >= '0' && c <= '9';
    } else if (label == 0) {
      return false;  // an empty label
    } else if (i + 1 < length) {
      label = 0;  // a dot that ends the text ends a full name, and opens no label
      digitsOnly = true;
    }
  }
  return !digitsOnly;
}

bool isMulticast(std::uint32_t address) {
  unsigned char first = 0;
  std::memcpy(&first, &address, 1);  // network byte order: the first byte is the first number
  return first >= 224 && first <= 239;
}

bool canSendFrom(std::uint32_t address) {
  unsigned char first = 0;
  std::memcpy(&first, &address, 1);
  return first != 0 && first < 224;
}

Lookup lookUpAddress(const char* text, std::uint32_t& address, const char*& why) {
  why = "";
  if (*text == '\0') {
    return Lookup::NotAnAddress;  // names nothing, though Windows would look it up as this machine
  }
  bool allOnes = false;
  if (readAddressNumber(text, address, allOnes)) {
    return allOnes ? Lookup::AllOnes : Lookup::Found;
  }
  if (!isHostName(text)) {
    return Lookup::NotAnAddress;
  }
  return lookUpName(text, address, why) ? Lookup::Found : Lookup::NotFound;
}

}  // namespace joystick_udp
