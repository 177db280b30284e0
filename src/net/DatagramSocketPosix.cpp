#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "net/AddressLookup.h"
#include "net/DatagramSocket.h"

namespace joystick_udp {

// The kernel's headers for recvmmsg point into the batch from construction on, so only the
// lengths are set again before each receive.
struct DatagramSocket::Platform {
  int fd = -1;         // -1 until bind() has made the socket
  int preferred = -1;  // the socket connected to the preferred sender, or -1
  int ready = -1;      // an epoll of both, which is readable while either holds a datagram
  sockaddr_in local{};
  bool group = false;  // bound to a multicast group
  SenderId preferredSender{};
  std::array<mmsghdr, kBatch> headers{};
  // One batch of at most most datagrams from the socket into batch, without waiting; dropped,
  // where given, takes the system's count of what it dropped for a full buffer.
  std::size_t take(int from, std::size_t most, std::array<ReceivedDatagram, kBatch>& batch,
                   std::uint32_t* dropped);
  std::array<iovec, kBatch> vectors{};
  std::array<sockaddr_in, kBatch> sources{};
  alignas(cmsghdr) std::array<std::array<unsigned char, 64>, kBatch> controls{};
};

namespace {

constexpr std::size_t kPreferredsBatch = 32;

// Joins the multicast group on the interface the system's routing picks for it.
bool join(int fd, in_addr group) {
  ip_mreq membership{};
  membership.imr_multiaddr = group;
  membership.imr_interface.s_addr = htonl(INADDR_ANY);
  return setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &membership, sizeof membership) == 0;
}

// A UDP socket that may share its address and port with the others of this program's (the
// preferred sender's), bound there; -1 with errno on failure.
int sharedSocket(const sockaddr_in& local) {
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
  const int on = 1;
  if (fd < 0 || setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on) != 0 ||
      ::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
    const int error = errno;
    if (fd >= 0) {
      close(fd);
    }
    errno = error;
    return -1;
  }
  // Past the system's limit only where that is allowed; otherwise as much as the limit gives.
  const int size = DatagramSocket::kReceiveBufferBytes;
  if (setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &size, sizeof size) != 0) {
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
  }
  setsockopt(fd, SOL_SOCKET, SO_RXQ_OVFL, &on, sizeof on);
  setsockopt(fd, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
  return fd;
}

// Whether another socket holds the address and port already: a socket that shares no port is
// refused there. The program's own shared sockets come after it, so that a second program on the
// port is refused as ever, not given a share of its datagrams.
bool taken(const sockaddr_in& local) {
  const int probe = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
  if (probe < 0) {
    return false;
  }
  const bool refused = ::bind(probe, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0;
  const int error = errno;
  close(probe);
  errno = error;
  return refused;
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
  for (const int fd : {platform_->preferred, platform_->fd, platform_->ready}) {
    if (fd >= 0) {
      close(fd);
    }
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
  platform_->group = isMulticast(local.sin_addr.s_addr);
  platform_->local = local;
  int& fd = platform_->fd;
  fd = taken(local) ? -1 : sharedSocket(local);
  if (fd >= 0 && platform_->group && !join(fd, local.sin_addr)) {
    close(fd);
    fd = -1;
  }
  if (fd >= 0) {
    platform_->ready = epoll_create1(EPOLL_CLOEXEC);
    epoll_event watched{};
    watched.events = EPOLLIN;
    watched.data.fd = fd;
    if (platform_->ready < 0 || epoll_ctl(platform_->ready, EPOLL_CTL_ADD, fd, &watched) != 0) {
      close(fd);
      fd = -1;
    }
  }
  if (fd < 0) {
    why = std::string("Cannot listen on ") + address + ":" + std::to_string(port) + ": " +
          std::strerror(errno);
    return false;
  }
  return true;
}

void DatagramSocket::prefer(SenderId sender) {
  Platform& p = *platform_;
  if (p.group || sender == p.preferredSender) {
    return;
  }
  if (p.preferred >= 0) {
    close(p.preferred);  // which takes it out of the epoll too
    p.preferred = -1;
  }
  p.preferredSender = sender;
  if (sender == SenderId{}) {
    return;
  }
  // Connected, it takes that sender's datagrams in place of the first socket: the system gives
  // each datagram to the socket that matches it best. Without it, the first takes them as ever.
  const int fd = sharedSocket(p.local);
  sockaddr_in peer{};
  peer.sin_family = AF_INET;
  peer.sin_addr.s_addr = sender.address;
  peer.sin_port = sender.port;
  epoll_event watched{};
  watched.events = EPOLLIN;
  watched.data.fd = fd;
  if (fd < 0 || connect(fd, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) != 0 ||
      epoll_ctl(p.ready, EPOLL_CTL_ADD, fd, &watched) != 0) {
    if (fd >= 0) {
      close(fd);
    }
    return;
  }
  p.preferred = fd;
}

DatagramSocket::Woken DatagramSocket::wait(std::intptr_t wake, int timeoutMs) {
  pollfd ready[2] = {{platform_->ready, POLLIN, 0}, {static_cast<int>(wake), POLLIN, 0}};
  const int result = poll(ready, 2, timeoutMs);
  if (result > 0 && (ready[1].revents & POLLIN) != 0) {
    return Woken::Wake;
  }
  return result > 0 && (ready[0].revents & (POLLIN | POLLERR | POLLHUP)) != 0 ? Woken::Datagram
                                                                              : Woken::Time;
}

std::intptr_t DatagramSocket::readyHandle() const { return platform_->ready; }

std::size_t DatagramSocket::receive() {
  if (platform_->preferred >= 0) {
    const std::size_t preferred = platform_->take(platform_->preferred, kBatch, batch_, nullptr);
    if (preferred > 0) {
      return preferred;
    }
    // The others' in smaller batches, so that the preferred sender's next frame waits for
    // fewer of them: a flood of them costs it a few microseconds at most.
    return platform_->take(platform_->fd, kPreferredsBatch, batch_, &dropped_);
  }
  return platform_->take(platform_->fd, kBatch, batch_, &dropped_);
}

std::size_t DatagramSocket::Platform::take(int from, std::size_t most,
                                           std::array<ReceivedDatagram, kBatch>& batch,
                                           std::uint32_t* dropped) {
  for (std::size_t i = 0; i < most; ++i) {
    msghdr& header = headers[i].msg_hdr;
    header.msg_namelen = sizeof sources[i];
    header.msg_controllen = controls[i].size();
    header.msg_flags = 0;
  }
  // MSG_TRUNC reports each datagram's real size even when it does not fit.
  const int received = recvmmsg(from, headers.data(), static_cast<unsigned>(most),
                                MSG_DONTWAIT | MSG_TRUNC, nullptr);
  const std::size_t count = received > 0 ? static_cast<std::size_t>(received) : 0;
  const auto realNow = std::chrono::system_clock::now();
  const auto steadyNow = std::chrono::steady_clock::now();  // also for one the kernel did not stamp
  for (std::size_t i = 0; i < count; ++i) {
    ReceivedDatagram& datagram = batch[i];
    datagram.size = headers[i].msg_len;
    datagram.address = sources[i].sin_addr.s_addr;
    datagram.port = sources[i].sin_port;
    datagram.arrival = steadyNow;
    msghdr& header = headers[i].msg_hdr;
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
      } else if (control->cmsg_type == SO_RXQ_OVFL && dropped != nullptr) {
        std::uint32_t drops = 0;
        std::memcpy(&drops, CMSG_DATA(control), sizeof drops);
        *dropped = std::max(*dropped, drops);
      }
    }
  }
  return count;
}

}  // namespace joystick_udp
