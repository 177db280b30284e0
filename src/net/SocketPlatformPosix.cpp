#include <arpa/inet.h>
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

bool makeDestination(const char* address, std::uint16_t port, SocketAddress& destination) {
  sockaddr_in record{};
  record.sin_family = AF_INET;
  record.sin_port = htons(port);
  record.sin_addr.s_addr = inet_addr(address);
  std::memcpy(destination.bytes, &record, sizeof record);
  return record.sin_addr.s_addr != INADDR_NONE;
}

bool sendDatagram(SocketHandle socket, const unsigned char* data, std::size_t size,
                  const SocketAddress& destination) {
  return sendto(static_cast<int>(socket), data, size, MSG_DONTWAIT,
                reinterpret_cast<const sockaddr*>(destination.bytes), sizeof(sockaddr_in)) >= 0;
}

int lastSocketError() { return errno; }
