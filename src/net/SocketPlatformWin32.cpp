/*
 * Carries out the socket calls on Windows Sockets, which needs startSocketLibrary() before the
 * others. openUdpSocket() makes the socket non-blocking once, so its sends and receives need no
 * flag for that. Socket errors are read back through WSAGetLastError(), a value that later calls
 * can replace. Name and number lookups share lookUp(), which asks getaddrinfo for IPv4 only.
 */
#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstring>

#include "console/WindowsText.h"
#include "net/SocketPlatform.h"

namespace joystick_udp {

// A SOCKET goes into a SocketHandle and back without a cast, so the size and the failure value
// have to agree.
static_assert(sizeof(SOCKET) == sizeof(SocketHandle));
static_assert(INVALID_SOCKET == kInvalidSocket);
static_assert(sizeof(sockaddr_in) == sizeof(SocketAddress::bytes));

int startSocketLibrary() {
  WSADATA granted;  // the version granted is not examined
  return WSAStartup(MAKEWORD(2, 2), &granted);
}

void stopSocketLibrary() { WSACleanup(); }

SocketHandle openUdpSocket() {
  const SOCKET made = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  u_long nonBlocking = 1;
  if (made != INVALID_SOCKET && ioctlsocket(made, FIONBIO, &nonBlocking) != 0) {
    // closesocket() can replace the last error, so the reason of the failed ioctlsocket() is saved
    // and put back for lastSocketError().
    const int error = WSAGetLastError();
    closesocket(made);
    WSASetLastError(error);
    return INVALID_SOCKET;
  }
  return made;
}

void closeSocket(SocketHandle socket) { closesocket(socket); }

namespace {

// The first IPv4 address getaddrinfo gives for the text, with these flags; 0 or its error.
int lookUp(const char* text, int flags, std::uint32_t& found) {
  addrinfo wanted{};
  wanted.ai_family = AF_INET;
  wanted.ai_socktype = SOCK_DGRAM;
  wanted.ai_flags = flags;
  addrinfo* results = nullptr;
  const int error = getaddrinfo(text, nullptr, &wanted, &results);
  if (error != 0 || results == nullptr) {
    // Success without a result is turned into an error, so 0 from here means that found was
    // written.
    return error != 0 ? error : WSAHOST_NOT_FOUND;
  }
  found = reinterpret_cast<const sockaddr_in*>(results->ai_addr)->sin_addr.s_addr;
  freeaddrinfo(results);
  return 0;
}

}  // namespace

bool readAddressNumber(const char* text, std::uint32_t& address, bool& allOnes) {
  address = inet_addr(text);
  allOnes = false;
  if (address != INADDR_NONE) {
    return true;
  }
  // The failure marker is also the all-ones address, which only a number can name.
  std::uint32_t number = 0;
  allOnes = lookUp(text, AI_NUMERICHOST, number) == 0 && number == INADDR_BROADCAST;
  return allOnes;
}

bool lookUpName(const char* name, std::uint32_t& address, const char*& why) {
  const int error = lookUp(name, 0, address);
  if (error != 0) {
    why = gai_strerrorA(error);
    return false;
  }
  return true;
}

#include "net/SocketAddress.inc"

bool allowBroadcast(SocketHandle socket) {
  const BOOL on = TRUE;
  return setsockopt(socket, SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char*>(&on),
                    sizeof on) == 0;
}

bool sendDatagram(SocketHandle socket, const unsigned char* data, std::size_t size,
                  const SocketAddress& destination) {
  return sendto(socket, reinterpret_cast<const char*>(data), static_cast<int>(size), 0,
                reinterpret_cast<const sockaddr*>(destination.bytes),
                sizeof(sockaddr_in)) != SOCKET_ERROR;
}

int lastSocketError() { return WSAGetLastError(); }

std::string socketErrorText(int code) { return systemReason(static_cast<unsigned long>(code)); }

bool isBroadcastRefusal(int code) { return code == WSAEACCES; }

bool isWouldBlock(int code) { return code == WSAEWOULDBLOCK; }

bool broadcastNetmask(SocketHandle socket, std::uint32_t address, std::uint32_t& mask) {
  // All ones reads the same in either byte order, so no htonl() is needed.
  if (address == INADDR_BROADCAST) {
    mask = 0;
    return true;
  }
  // Each network's broadcast address is its address with the host's bits set; the list's own
  // broadcast field is all ones on every system.
  INTERFACE_INFO interfaces[32];
  DWORD bytes = 0;
  // The call fills the array and puts the size of what it wrote in bytes, from which the loop gets
  // its number of entries.
  if (WSAIoctl(socket, SIO_GET_INTERFACE_LIST, nullptr, 0, interfaces, sizeof interfaces, &bytes,
               nullptr, nullptr) != 0) {
    return false;
  }
  for (DWORD i = 0; i < bytes / sizeof(INTERFACE_INFO); ++i) {
    const std::uint32_t own = interfaces[i].iiAddress.AddressIn.sin_addr.s_addr;
    const std::uint32_t netmask = interfaces[i].iiNetmask.AddressIn.sin_addr.s_addr;
    if (netmask != 0xFFFFFFFFu && (own | ~netmask) == address) {
      mask = netmask;
      return true;
    }
  }
  return false;
}

bool isLocalAddress(std::uint32_t address) {
  const SOCKET probe = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  if (probe == INVALID_SOCKET) {
    return false;
  }
  const SocketAddress record = socketAddress(address, 0);
  // The system refuses to bind to a foreign address; port 0 asks for any free port, so a port in
  // use does not disturb the answer.
  const bool local = bind(probe, reinterpret_cast<const sockaddr*>(record.bytes),
                          sizeof(sockaddr_in)) != SOCKET_ERROR;
  closesocket(probe);
  return local;
}

bool bindToPort(SocketHandle socket, std::uint16_t port) {
  const SocketAddress record = socketAddress(htonl(INADDR_ANY), port);
  return bind(socket, reinterpret_cast<const sockaddr*>(record.bytes), sizeof(sockaddr_in)) !=
         SOCKET_ERROR;
}

bool receiveDatagram(SocketHandle socket, unsigned char* data, std::size_t size, std::size_t& got,
                     std::uint32_t& address, std::uint16_t& port) {
  for (;;) {
    sockaddr_in from{};
    // recvfrom() reads this as the room in from and overwrites it, so each try sets it anew.
    int fromSize = sizeof from;
    const int received = recvfrom(socket, reinterpret_cast<char*>(data), static_cast<int>(size), 0,
                                  reinterpret_cast<sockaddr*>(&from), &fromSize);
    if (received != SOCKET_ERROR) {
      got = static_cast<std::size_t>(received);
      address = from.sin_addr.s_addr;
      port = from.sin_port;
      return true;
    }
    const int error = WSAGetLastError();
    // A datagram too large for the buffer is an error here but still counts as received: with 48
    // bytes of room, got becomes 49.
    if (error == WSAEMSGSIZE) {
      // Windows tells no larger size: the datagram is at least what fitted, and then some.
      got = size + 1;
      address = from.sin_addr.s_addr;
      port = from.sin_port;
      return true;
    }
    // An earlier send's refusal (ICMP port unreachable) is reported on a later receive.
    if (error != WSAECONNRESET) {
      return false;
    }
  }
}

}  // namespace joystick_udp
