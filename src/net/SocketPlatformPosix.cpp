/*
 * Carries out the socket calls on the BSD interface, mostly with one system call to a function. A
 * handle is the descriptor widened to SocketHandle and narrowed back for each call. The socket
 * itself stays blocking; sends and receives pass MSG_DONTWAIT instead. A failed socket call leaves
 * its reason in errno, which lastSocketError() reads, so the caller has to ask before another call
 * overwrites it.
 */
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

#include "net/SocketPlatform.h"

namespace joystick_udp {

// The opaque bytes are cast to sockaddr_in and passed on with its size, so the two must match.
static_assert(sizeof(sockaddr_in) == sizeof(SocketAddress::bytes));

// The BSD socket interface needs no library start-up or clean-up.
int startSocketLibrary() { return 0; }
void stopSocketLibrary() {}

SocketHandle openUdpSocket() {
  return static_cast<SocketHandle>(socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP));
}

void closeSocket(SocketHandle socket) { close(static_cast<int>(socket)); }

bool readAddressNumber(const char* text, std::uint32_t& address, bool& allOnes) {
  // inet_aton reads what inet_addr reads, and tells the all-ones address from a failure.
  in_addr number{};
  if (inet_aton(text, &number) == 0) {
    return false;
  }
  address = number.s_addr;
  allOnes = number.s_addr == htonl(INADDR_BROADCAST);
  return true;
}

bool lookUpName(const char* name, std::uint32_t& address, const char*& why) {
  addrinfo wanted{};
  wanted.ai_family = AF_INET;
  wanted.ai_socktype = SOCK_DGRAM;
  addrinfo* found = nullptr;
  const int error = getaddrinfo(name, nullptr, &wanted, &found);
  if (error != 0 || found == nullptr) {
    // EAI_SYSTEM means that the real reason is in errno; the other codes have words of their own.
    why = error == EAI_SYSTEM ? std::strerror(errno) : gai_strerror(error);
    return false;
  }
  // Only the first result is used, and its address is copied out before the list is freed.
  address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
  freeaddrinfo(found);
  return true;
}

#include "net/SocketAddress.inc"

bool allowBroadcast(SocketHandle socket) {
  const int on = 1;
  return setsockopt(static_cast<int>(socket), SOL_SOCKET, SO_BROADCAST, &on, sizeof on) == 0;
}

bool sendDatagram(SocketHandle socket, const unsigned char* data, std::size_t size,
                  const SocketAddress& destination) {
  return sendto(static_cast<int>(socket), data, size, MSG_DONTWAIT,
                reinterpret_cast<const sockaddr*>(destination.bytes), sizeof(sockaddr_in)) >= 0;
}

int lastSocketError() { return errno; }

std::string socketErrorText(int code) { return std::strerror(code); }

bool isBroadcastRefusal(int code) { return code == EACCES; }

bool isWouldBlock(int code) { return code == EAGAIN || code == EWOULDBLOCK; }

bool broadcastNetmask(SocketHandle /*socket*/, std::uint32_t address, std::uint32_t& mask) {
  if (address == htonl(INADDR_BROADCAST)) {
    mask = 0;
    return true;
  }
  ifaddrs* interfaces = nullptr;
  if (getifaddrs(&interfaces) != 0) {
    return false;
  }
  // A network's broadcast address is its address with the host's bits set, whether or not the
  // interface says it broadcasts (loopback does not, and its 127.255.255.255 is refused alike).
  bool found = false;
  for (const ifaddrs* at = interfaces; at != nullptr && !found; at = at->ifa_next) {
    // An interface may have no address, or one of another family; the casts below hold only for
    // AF_INET.
    if (at->ifa_addr == nullptr || at->ifa_netmask == nullptr ||
        at->ifa_addr->sa_family != AF_INET) {
      continue;
    }
    const std::uint32_t own = reinterpret_cast<const sockaddr_in*>(at->ifa_addr)->sin_addr.s_addr;
    const std::uint32_t netmask =
        reinterpret_cast<const sockaddr_in*>(at->ifa_netmask)->sin_addr.s_addr;
    found = netmask != 0xFFFFFFFFu && (own | ~netmask) == address;
    if (found) {
      mask = netmask;
    }
  }
  freeifaddrs(interfaces);
  return found;
}

bool isLocalAddress(std::uint32_t address) {
  const int probe = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
  if (probe < 0) {
    return false;
  }
  // Port 0 lets the system pick a free port, so a port in use cannot make a local address look
  // foreign.
  const SocketAddress record = socketAddress(address, 0);
  const bool local =
      bind(probe, reinterpret_cast<const sockaddr*>(record.bytes), sizeof(sockaddr_in)) == 0;
  close(probe);
  return local;
}

bool bindToPort(SocketHandle socket, std::uint16_t port) {
  const SocketAddress record = socketAddress(htonl(INADDR_ANY), port);
  return bind(static_cast<int>(socket), reinterpret_cast<const sockaddr*>(record.bytes),
              sizeof(sockaddr_in)) == 0;
}

bool receiveDatagram(SocketHandle socket, unsigned char* data, std::size_t size, std::size_t& got,
                     std::uint32_t& address, std::uint16_t& port) {
  sockaddr_in from{};
  socklen_t fromSize = sizeof from;
  // Loops so that an interrupted call or a reported refusal does not hide a datagram queued behind
  // it; an empty queue ends the loop with EAGAIN.
  for (;;) {
    // MSG_TRUNC tells a datagram's own size even where it does not fit.
    const ssize_t received =
        recvfrom(static_cast<int>(socket), data, size, MSG_DONTWAIT | MSG_TRUNC,
                 reinterpret_cast<sockaddr*>(&from), &fromSize);
    if (received >= 0) {
      got = static_cast<std::size_t>(received);
      address = from.sin_addr.s_addr;
      port = from.sin_port;
      return true;
    }
    // A refusal of an earlier send (ICMP) comes back here on some systems; it is no datagram.
    if (errno != ECONNREFUSED && errno != EINTR) {
      return false;
    }
  }
}

}  // namespace joystick_udp
