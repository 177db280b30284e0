#include "monitor/DatagramSocket.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

DatagramSocket::~DatagramSocket() {
  if (fd_ >= 0) {
    close(fd_);
  }
}

bool DatagramSocket::bind(const char* address, std::uint16_t port) {
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_port = htons(port);
  if (inet_pton(AF_INET, address, &local.sin_addr) != 1) {
    std::fprintf(stderr, "Invalid address: %s\n", address);
    return false;
  }
  fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
  if (fd_ < 0 || ::bind(fd_, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
    std::fprintf(stderr, "Cannot listen on %s:%u: %s\n", address, port, std::strerror(errno));
    return false;
  }
  return true;
}

bool DatagramSocket::wait(int timeoutMs) {
  pollfd ready{fd_, POLLIN, 0};
  return poll(&ready, 1, timeoutMs) == 1;
}

long DatagramSocket::receive(unsigned char* buffer, std::size_t capacity, sockaddr_in& source) {
  socklen_t length = sizeof source;
  // MSG_TRUNC reports the datagram's real size even when it does not fit.
  const ssize_t size = recvfrom(fd_, buffer, capacity, MSG_DONTWAIT | MSG_TRUNC,
                                reinterpret_cast<sockaddr*>(&source), &length);
  return static_cast<long>(size);
}
