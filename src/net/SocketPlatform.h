#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace joystick_udp {

// The few socket calls the sender makes, in one small file per system (Windows Sockets or the
// BSD socket interface). Error codes are the system's own numbers.

// Pointer-sized like Windows' SOCKET; a POSIX descriptor is widened, so -1 becomes all bits set.
using SocketHandle = std::uintptr_t;
inline constexpr SocketHandle kInvalidSocket = ~SocketHandle{0};

// An IPv4 socket address (sockaddr_in) kept opaque, so that no system header leaks out.
struct SocketAddress {
  alignas(8) unsigned char bytes[16];
};

// Starts the socket library; 0, or the error code that the start-up call returned.
int startSocketLibrary();
// Releases the socket library; called once per start-up attempt, whatever it returned.
void stopSocketLibrary();

// A UDP socket for IPv4 whose sends never wait, or kInvalidSocket.
SocketHandle openUdpSocket();
void closeSocket(SocketHandle socket);

// Reads IPv4 number text as inet_addr reads it (127.1 and 0x7f.0.0.1 too) into address, network
// byte order; false for other text. allOnes tells 255.255.255.255 from the failure marker.
bool readAddressNumber(const char* text, std::uint32_t& address, bool& allOnes);

// Looks the name up once, for an IPv4 address; false with the resolver's reason in words.
bool lookUpName(const char* name, std::uint32_t& address, const char*& why);

// The socket address of an IPv4 address (network byte order) and a port.
SocketAddress socketAddress(std::uint32_t address, std::uint16_t port);

// Asks for broadcast permission on the socket; false on failure, with the code in
// lastSocketError().
bool allowBroadcast(SocketHandle socket);

// One datagram of size bytes, handed to the system at once or not at all; false on failure (one
// that would have had to wait included), with the code in lastSocketError().
bool sendDatagram(SocketHandle socket, const unsigned char* data, std::size_t size,
                  const SocketAddress& destination);

// The last socket error of this thread.
int lastSocketError();
// The system's words for a socket error code ("Address already in use").
std::string socketErrorText(int code);

// Whether a send's error code is the system's refusal of a broadcast address to a socket without
// broadcast permission (EACCES, WSAEACCES); a firewall's refusal has the same code.
bool isBroadcastRefusal(int code);

// Whether a send's error code says only that the system could not take it at once (EAGAIN,
// WSAEWOULDBLOCK), so that a try a moment later may pass.
bool isWouldBlock(int code);

// Whether the address (network byte order) is a broadcast address here: all ones (mask 0: any
// host), or the broadcast address of one of this machine's networks, whose netmask goes to mask.
// Asks the system (the socket's, where it needs one), so only once, never every pass.
bool broadcastNetmask(SocketHandle socket, std::uint32_t address, std::uint32_t& mask);
inline bool isBroadcastAddress(SocketHandle socket, std::uint32_t address) {
  std::uint32_t mask = 0;
  return broadcastNetmask(socket, address, mask);
}

// Whether the address (network byte order) is one of this machine's own, so that a datagram sent
// there comes back to it: a socket can be bound to it. 127.0.0.0/8 always is.
bool isLocalAddress(std::uint32_t address);

// Binds the socket to a local port of every address; false with the code in lastSocketError().
bool bindToPort(SocketHandle socket, std::uint16_t port);

// One datagram from the socket, without waiting: at most size bytes of it into data, its own size
// (which may be more) in got, its sender (network byte order); false when none is there.
bool receiveDatagram(SocketHandle socket, unsigned char* data, std::size_t size, std::size_t& got,
                     std::uint32_t& address, std::uint16_t& port);

}  // namespace joystick_udp
