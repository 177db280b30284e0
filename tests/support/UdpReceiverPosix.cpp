/*
 * Receives datagrams through a POSIX socket: the constructor creates, tunes and binds it, and
 * receive() polls before reading one datagram with its kernel time stamp. A failed setup leaves
 * its code in bindError_ and the receiver unbound.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "support/UdpReceiver.h"

namespace joystick_udp {

namespace {
// A failed socket's -1 survives the trip through uintptr_t and comes back negative, which the
// checks for a missing descriptor rely on.
int descriptor(std::uintptr_t socket) { return static_cast<int>(socket); }
}  // namespace

UdpReceiver::UdpReceiver(const char* address, std::uint16_t port)
    : socket_(static_cast<std::uintptr_t>(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0))) {
  const int fd = descriptor(socket_);
  if (fd < 0) {
    bindError_ = errno;
    return;
  }
  const int on = 1;
  setsockopt(fd, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
  const int buffer = 4 << 20;  // room for thousands of datagrams; root may exceed rmem_max
  // Forcing the size needs privilege; without it the plain option applies, held to the system's
  // limit.
  if (setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &buffer, sizeof buffer) != 0) {
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
  }
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_port = htons(port);
  if (inet_pton(AF_INET, address, &local.sin_addr) != 1) {
    bindError_ = EINVAL;
    return;
  }
  bound_ = bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0;
  bindError_ = bound_ ? 0 : errno;
}

UdpReceiver::~UdpReceiver() {
  if (descriptor(socket_) >= 0) {
    close(descriptor(socket_));
  }
}

std::optional<Datagram> UdpReceiver::receive(std::chrono::milliseconds timeout) {
  pollfd ready{descriptor(socket_), POLLIN, 0};
  // Zero means the time ran out and -1 an error; both give no datagram.
  if (poll(&ready, 1, static_cast<int>(timeout.count())) != 1) {
    return std::nullopt;
  }
  // Larger than any UDP payload, so nothing is cut off; one per thread keeps 64 KiB off the stack.
  static thread_local unsigned char buffer[65536];
  Datagram datagram;
  iovec data{buffer, sizeof buffer};
  alignas(cmsghdr) unsigned char control[CMSG_SPACE(sizeof(timespec))];
  msghdr message{};
  message.msg_iov = &data;
  message.msg_iovlen = 1;
  message.msg_control = control;
  message.msg_controllen = sizeof control;
  // Linux may report a socket readable and then drop the datagram for a bad checksum; without
  // MSG_DONTWAIT the read could then block past the timeout.
  const ssize_t size = recvmsg(descriptor(socket_), &message, MSG_DONTWAIT);
  // Size 0 is a valid empty datagram, so only negative sizes count as failure.
  if (size < 0) {
    return std::nullopt;
  }
  datagram.bytes.assign(buffer, buffer + size);  // exactly its size: long runs keep many
  datagram.arrival = std::chrono::nanoseconds(0);
  for (cmsghdr* c = CMSG_FIRSTHDR(&message); c != nullptr; c = CMSG_NXTHDR(&message, c)) {
    if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS) {
      timespec stamp;
      // Copied out because control data need not be aligned for a timespec.
      std::memcpy(&stamp, CMSG_DATA(c), sizeof stamp);
      datagram.arrival =
          std::chrono::seconds(stamp.tv_sec) + std::chrono::nanoseconds(stamp.tv_nsec);
    }
  }
  return datagram;
}

std::uint16_t UdpReceiver::port() const {
  sockaddr_in local{};
  socklen_t size = sizeof local;
  getsockname(descriptor(socket_), reinterpret_cast<sockaddr*>(&local), &size);
  return ntohs(local.sin_port);
}

}  // namespace joystick_udp
