#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

#include "net/SocketPlatform.h"

static_assert(sizeof(sockaddr_in) == sizeof(SocketAddress::bytes));

// The BSD socket interface needs no library start-up or clean-up.
int startSocketLibrary() { return 0; }
void stopSocketLibrary() {}

SocketHandle openUdpSocket() {
  return static_cast<SocketHandle>(socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP));
}

void closeSocket(SocketHandle socket) { close(static_cast<int>(socket)); }

bool makeDestination(const char* address, std::uint16_t port, bool broadcast,
                     SocketAddress& destination) {
  sockaddr_in record{};
  record.sin_family = AF_INET;
  record.sin_port = htons(port);
  // inet_aton reads what inet_addr reads, and tells the all-ones address from a failure.
  if (inet_aton(address, &record.sin_addr) != 0) {
    if (record.sin_addr.s_addr == htonl(INADDR_BROADCAST) && !broadcast) {
      return false;
    }
  } else {
    addrinfo wanted{};
    wanted.ai_family = AF_INET;
    wanted.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(address, nullptr, &wanted, &found) != 0 || found == nullptr) {
      return false;
    }
    record.sin_addr = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
    freeaddrinfo(found);
  }
  std::memcpy(destination.bytes, &record, sizeof record);
  return true;
}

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
