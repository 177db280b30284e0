/*
 * Receives datagrams through Winsock, which must be started before any socket call. The
 * constructor starts it, then creates and binds the socket; receive() waits with WSAPoll and reads
 * one datagram.
 */
#include <winsock2.h>
#include <ws2tcpip.h>

#include "support/UdpReceiver.h"

namespace joystick_udp {

UdpReceiver::UdpReceiver(const char* address, std::uint16_t port) : socket_(INVALID_SOCKET) {
  WSADATA granted;
  // WSAStartup returns its error code directly; WSAGetLastError cannot be relied on before Winsock
  // has started.
  if (const int failed = WSAStartup(MAKEWORD(2, 2), &granted); failed != 0) {
    bindError_ = failed;
    return;
  }
  socket_ = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  if (socket_ == INVALID_SOCKET) {
    bindError_ = WSAGetLastError();
    return;
  }
  const int buffer = 4 << 20;
  setsockopt(socket_, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&buffer), sizeof buffer);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_port = htons(port);
  if (inet_pton(AF_INET, address, &local.sin_addr) != 1) {
    bindError_ = WSAEINVAL;
    return;
  }
  bound_ = bind(socket_, reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0;
  // Read right after bind, before another Winsock call can replace the code.
  bindError_ = bound_ ? 0 : WSAGetLastError();
}

UdpReceiver::~UdpReceiver() {
  if (socket_ != INVALID_SOCKET) {
    closesocket(socket_);
  }
  WSACleanup();
}

std::optional<Datagram> UdpReceiver::receive(std::chrono::milliseconds timeout) {
  WSAPOLLFD ready{socket_, POLLRDNORM, 0};
  // A timeout of 0 returns at once, which lets drain() stop when the queue is empty.
  if (WSAPoll(&ready, 1, static_cast<INT>(timeout.count())) != 1) {
    return std::nullopt;
  }
  static thread_local char buffer[65536];
  const int size = recv(socket_, buffer, static_cast<int>(sizeof buffer), 0);
  if (size < 0) {
    return std::nullopt;
  }
  Datagram datagram;
  datagram.bytes.assign(buffer, buffer + size);  // exactly its size: long runs keep many
  // Taken after the read, so time a datagram spent queued counts into its arrival.
  datagram.arrival = std::chrono::steady_clock::now().time_since_epoch();
  return datagram;
}

std::uint16_t UdpReceiver::port() const {
  sockaddr_in local{};
  int size = sizeof local;
  // Asks the socket itself, since binding to port 0 leaves the choice to the system.
  getsockname(socket_, reinterpret_cast<sockaddr*>(&local), &size);
  return ntohs(local.sin_port);
}

}  // namespace joystick_udp
