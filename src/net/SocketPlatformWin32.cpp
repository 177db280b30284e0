#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstring>

#include "net/SocketPlatform.h"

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
    const int error = WSAGetLastError();
    closesocket(made);
    WSASetLastError(error);
    return INVALID_SOCKET;
  }
  return made;
}

void closeSocket(SocketHandle socket) { closesocket(socket); }

namespace {

// The first IPv4 address getaddrinfo gives for the text, with these flags; false for none.
bool lookUp(const char* address, int flags, in_addr& found) {
  addrinfo wanted{};
  wanted.ai_family = AF_INET;
  wanted.ai_socktype = SOCK_DGRAM;
  wanted.ai_flags = flags;
  addrinfo* results = nullptr;
  if (getaddrinfo(address, nullptr, &wanted, &results) != 0 || results == nullptr) {
    return false;
  }
  found = reinterpret_cast<const sockaddr_in*>(results->ai_addr)->sin_addr;
  freeaddrinfo(results);
  return true;
}

}  // namespace

bool makeDestination(const char* address, std::uint16_t port, bool broadcast,
                     SocketAddress& destination) {
  sockaddr_in record{};
  record.sin_family = AF_INET;
  record.sin_port = htons(port);
  record.sin_addr.s_addr = inet_addr(address);
  if (record.sin_addr.s_addr == INADDR_NONE) {
    // The failure marker is also the all-ones address, which only a number can name.
    in_addr number{};
    if (lookUp(address, AI_NUMERICHOST, number) && number.s_addr == INADDR_BROADCAST) {
      if (!broadcast) {
        return false;
      }
    } else if (!lookUp(address, 0, record.sin_addr)) {
      return false;
    }
  }
  std::memcpy(destination.bytes, &record, sizeof record);
  return true;
}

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
