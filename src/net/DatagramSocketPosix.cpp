#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "net/AddressLookup.h"
#include "net/DatagramSocket.h"

// The kernel's headers for recvmmsg point into the batch from construction on, so only the
// lengths are set again before each receive.
struct DatagramSocket::Platform {
  int fd = -1;  // -1 until bind() has made the socket
  std::array<mmsghdr, kBatch> headers{};
  std::array<iovec, kBatch> vectors{};
  std::array<sockaddr_in, kBatch> sources{};
  alignas(cmsghdr) std::array<std::array<unsigned char, 64>, kBatch> controls{};
};

namespace {

// Joins the multicast group on the interface the system's routing picks for it.
bool join(int fd, in_addr group) {
  ip_mreq membership{};
  membership.imr_multiaddr = group;
  membership.imr_interface.s_addr = htonl(INADDR_ANY);
  return setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &membership, sizeof membership) == 0;
}

}  // namespace

DatagramSocket::DatagramSocket() : platform_(std::make_unique<Platform>()) {
  for (std::size_t i = 0; i < kBatch; ++i) {
    platform_->vectors[i] = iovec{batch_[i].bytes, sizeof batch_[i].bytes};
    msghdr& header = platform_->headers[i].msg_hdr;
    header.msg_name = &platform_->sources[i];
    header.msg_iov = &platform_->vectors[i];
    header.msg_iovlen = 1;
    header.msg_control = platform_->controls[i].data();
  }
}

DatagramSocket::~DatagramSocket() {
  if (platform_->fd >= 0) {
    close(platform_->fd);
  }
}

bool DatagramSocket::knowsDrops() const { return true; }

bool DatagramSocket::bind(const char* address, std::uint16_t port, std::string& why) {
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_port = htons(port);
  if (!localAddress(address, local.sin_addr.s_addr, why)) {
    return false;
  }
  // Bound to a group's own address, the socket takes only that group's datagrams.
  const bool group = isMulticast(local.sin_addr.s_addr);
  int& fd = platform_->fd;
  fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
  if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0 ||
      (group && !join(fd, local.sin_addr))) {
    why = std::string("Cannot listen on ") + address + ":" + std::to_string(port) + ": " +
          std::strerror(errno);
    return false;
  }
  // Past the system's limit only where that is allowed; otherwise as much as the limit gives.
  const int size = kReceiveBufferBytes;
  if (setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &size, sizeof size) != 0) {
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
  }
  const int on = 1;
  setsockopt(fd, SOL_SOCKET, SO_RXQ_OVFL, &on, sizeof on);
  setsockopt(fd, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
  return true;
}

DatagramSocket::Woken DatagramSocket::wait(std::intptr_t wake, int timeoutMs) {
  pollfd ready[2] = {{platform_->fd, POLLIN, 0}, {static_cast<int>(wake), POLLIN, 0}};
  const int result = poll(ready, 2, timeoutMs);
  if (result > 0 && (ready[1].revents & POLLIN) != 0) {
    return Woken::Wake;
  }
  return result > 0 && (ready[0].revents & (POLLIN | POLLERR | POLLHUP)) != 0 ? Woken::Datagram
                                                                              : Woken::Time;
}

std::intptr_t DatagramSocket::readyHandle() const { return platform_->fd; }

std::size_t DatagramSocket::receive() {
  for (std::size_t i = 0; i < kBatch; ++i) {
    msghdr& header = platform_->headers[i].msg_hdr;
    header.msg_namelen = sizeof platform_->sources[i];
    header.msg_controllen = platform_->controls[i].size();
    header.msg_flags = 0;
  }
  // MSG_TRUNC reports each datagram's real size even when it does not fit.
  const int received =
      recvmmsg(platform_->fd, platform_->headers.data(), kBatch, MSG_DONTWAIT | MSG_TRUNC, nullptr);
  const std::size_t count = received > 0 ? static_cast<std::size_t>(received) : 0;
  const auto realNow = std::chrono::system_clock::now();
  const auto steadyNow = std::chrono::steady_clock::now();  // also for one the kernel did not stamp
  for (std::size_t i = 0; i < count; ++i) {
    ReceivedDatagram& datagram = batch_[i];
    datagram.size = platform_->headers[i].msg_len;
    datagram.address = platform_->sources[i].sin_addr.s_addr;
    datagram.port = platform_->sources[i].sin_port;
    datagram.arrival = steadyNow;
    msghdr& header = platform_->headers[i].msg_hdr;
    for (cmsghdr* control = CMSG_FIRSTHDR(&header); control != nullptr;
         control = CMSG_NXTHDR(&header, control)) {
      if (control->cmsg_level != SOL_SOCKET) {
        continue;
      }
      if (control->cmsg_type == SO_TIMESTAMPNS) {
        timespec stamp{};
        std::memcpy(&stamp, CMSG_DATA(control), sizeof stamp);
        const std::chrono::system_clock::time_point stamped(
            std::chrono::duration_cast<std::chrono::system_clock::duration>(
                std::chrono::seconds(stamp.tv_sec) + std::chrono::nanoseconds(stamp.tv_nsec)));
        datagram.arrival = steadyArrival(stamped, realNow, steadyNow);
      } else if (control->cmsg_type == SO_RXQ_OVFL) {
        std::uint32_t drops = 0;
        std::memcpy(&drops, CMSG_DATA(control), sizeof drops);
        dropped_ = std::max(dropped_, drops);
      }
    }
  }
  return count;
}
