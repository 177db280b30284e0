/*
 * Carries the socket work that is the same on every system: placing a kernel's stamp on the steady
 * clock, resolving the local address before a bind, and writing addresses as text. It keeps no
 * state between calls.
 */
#include "net/DatagramSocket.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "net/AddressLookup.h"

namespace joystick_udp {

std::chrono::steady_clock::time_point steadyArrival(
    std::chrono::system_clock::time_point stamp, std::chrono::system_clock::time_point realNow,
    std::chrono::steady_clock::time_point steadyNow) {
  // A stamp 5 s old counts as 1 s, one 2 ms ahead of realNow as 0.
  const auto age =
      std::clamp<std::chrono::system_clock::duration>(realNow - stamp, {}, kLongestAge);
  return steadyNow - std::chrono::duration_cast<std::chrono::steady_clock::duration>(age);
}

bool DatagramSocket::localAddress(const char* text, std::uint32_t& address, std::string& why) {
  const char* reason = "";
  switch (lookUpAddress(text, address, reason)) {
    case Lookup::Found:
    case Lookup::AllOnes:
      return true;
    case Lookup::NotAnAddress:
    case Lookup::NotFound:
      break;
  }
  // The resolver's reason is dropped: both failures give this line.
  why = std::string("Invalid address: ") + text;
  return false;
}

void sourceText(std::uint32_t address, std::uint16_t port, char* text) {
  // Network byte order: the bytes in memory are the address's and the port's in reading order.
  unsigned char portBytes[2];
  std::memcpy(portBytes, &port, sizeof portBytes);
  addressText(address, text);
  const std::size_t length = std::strlen(text);
  // Port 1066 is stored as bytes 4 and 42: 4 * 256 + 42. The longest text, 21 characters and the
  // terminator, just fits.
  std::snprintf(text + length, kSourceTextSize - length, ":%u",
                static_cast<unsigned>(portBytes[0] << 8 | portBytes[1]));
}

void addressText(std::uint32_t address, char* text) {
  unsigned char bytes[4];
  std::memcpy(bytes, &address, sizeof bytes);
  std::snprintf(text, kSourceTextSize, "%u.%u.%u.%u", bytes[0], bytes[1], bytes[2], bytes[3]);
}

}  // namespace joystick_udp
