#pragma once

#include <cstdint>

namespace joystick_udp {

// The IPv4 address that a command line's text names, for the sender's destination and the
// monitor's local address alike: number text as inet_addr reads it (127.1 and 0x7f.0.0.1 too),
// or else a host name, looked up once, IPv4 only. On Windows the socket library must be started.

enum class Lookup {
  Found,         // address holds it
  AllOnes,       // 255.255.255.255, which a sender may use only with broadcast permission
  NotAnAddress,  // neither number text nor a host name: it can never name an address
  NotFound       // a host name that did not resolve now; it may later (no name server yet)
};

// address is in network byte order. For NotFound, why is the resolver's reason in words.
Lookup lookUpAddress(const char* text, std::uint32_t& address, const char*& why);

// Whether the text can be a host name at all: labels of letters, digits, '-' and '_' (or UTF-8
// bytes, which a local name may hold) of 1 to 63 bytes between dots, 253 bytes at most, and a
// last label that is not all digits, which would be a mistyped number.
bool isHostName(const char* text);

// 224.0.0.0 to 239.255.255.255, network byte order.
bool isMulticast(std::uint32_t address);

// Whether a datagram can come from the address (network byte order): not one of "this network"
// (0.x.x.x), a multicast group, or the reserved addresses from 240.0.0.0, 255.255.255.255 among
// them.
bool canSendFrom(std::uint32_t address);

}  // namespace joystick_udp
