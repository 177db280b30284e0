#include <winsock2.h>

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
  return sendto(socket, reinterpret_cast<const char*>(data), static_cast<int>(size), 0,
                reinterpret_cast<const sockaddr*>(destination.bytes),
                sizeof(sockaddr_in)) != SOCKET_ERROR;
}

int lastSocketError() { return WSAGetLastError(); }
