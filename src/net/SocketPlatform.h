#pragma once

#include <cstddef>
#include <cstdint>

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

// Fills destination from the address text: IPv4 number text as inet_addr reads it (127.1 and
// 0x7f.0.0.1 too), anything else a name, looked up once, IPv4 only. false when it is neither; the
// all-ones address 255.255.255.255 counts as an address only for a socket allowed to broadcast.
bool makeDestination(const char* address, std::uint16_t port, bool broadcast,
                     SocketAddress& destination);

// Asks for broadcast permission on the socket; false on failure, with the code in
// lastSocketError().
bool allowBroadcast(SocketHandle socket);

// One datagram of size bytes, handed to the system at once or not at all; false on failure (one
// that would have had to wait included), with the code in lastSocketError().
bool sendDatagram(SocketHandle socket, const unsigned char* data, std::size_t size,
                  const SocketAddress& destination);

// The last socket error of this thread.
int lastSocketError();
