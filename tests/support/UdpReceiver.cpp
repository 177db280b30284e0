#include "support/UdpReceiver.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <ctime>

UdpReceiver::UdpReceiver(const char* address, std::uint16_t port) {
  fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) {
    return;
  }
  const int on = 1;
  setsockopt(fd_, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
  const int buffer = 4 << 20;  // room for a few thousand datagrams; root may exceed rmem_max
  if (setsockopt(fd_, SOL_SOCKET, SO_RCVBUFFORCE, &buffer, sizeof buffer) != 0) {
    setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
  }
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_port = htons(port);
  bound_ = inet_pton(AF_INET, address, &local.sin_addr) == 1 &&
           bind(fd_, reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0;
}

UdpReceiver::~UdpReceiver() {
  if (fd_ >= 0) {
    close(fd_);
  }
}

std::optional<Datagram> UdpReceiver::receive(std::chrono::milliseconds timeout) {
  pollfd ready{fd_, POLLIN, 0};
  if (poll(&ready, 1, static_cast<int>(timeout.count())) != 1) {
    return std::nullopt;
  }
  Datagram datagram;
  datagram.bytes.resize(65536);
  iovec data{datagram.bytes.data(), datagram.bytes.size()};
  alignas(cmsghdr) unsigned char control[CMSG_SPACE(sizeof(timespec))];
  msghdr message{};
  message.msg_iov = &data;
  message.msg_iovlen = 1;
  message.msg_control = control;
  message.msg_controllen = sizeof control;
  const ssize_t size = recvmsg(fd_, &message, MSG_DONTWAIT);
  if (size < 0) {
    return std::nullopt;
  }
  datagram.bytes.resize(static_cast<std::size_t>(size));
  datagram.arrival = std::chrono::nanoseconds(0);
  for (cmsghdr* c = CMSG_FIRSTHDR(&message); c != nullptr; c = CMSG_NXTHDR(&message, c)) {
    if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS) {
      timespec stamp;
      std::memcpy(&stamp, CMSG_DATA(c), sizeof stamp);
      datagram.arrival =
          std::chrono::seconds(stamp.tv_sec) + std::chrono::nanoseconds(stamp.tv_nsec);
    }
  }
  return datagram;
}

std::vector<Datagram> UdpReceiver::drain() {
  std::vector<Datagram> all;
  while (auto datagram = receive(std::chrono::milliseconds(0))) {
    all.push_back(std::move(*datagram));
  }
  return all;
}

std::vector<unsigned char> wireBytes(const std::vector<std::uint16_t>& channels) {
  std::vector<unsigned char> bytes;
  for (const std::uint16_t channel : channels) {
    bytes.push_back(static_cast<unsigned char>(channel % 256));
    bytes.push_back(static_cast<unsigned char>(channel / 256));
  }
  return bytes;
}
