#include "monitor/DatagramSocket.h"

#include <arpa/inet.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "console/Console.h"

namespace {
// A back-to-back sender fills the default buffer (about 200 KiB) within tens of milliseconds
// while the screen is drawn; a few MiB carry it through.
constexpr int kReceiveBuffer = 8 << 20;
}  // namespace

DatagramSocket::~DatagramSocket() {
  if (fd_ >= 0) {
    close(fd_);
  }
}

bool DatagramSocket::bind(const char* address, std::uint16_t port) {
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_port = htons(port);
  if (inet_aton(address, &local.sin_addr) == 0) {
    printLine(ConsoleStream::Error, "Invalid address: %s", address);
    return false;
  }
  fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
  if (fd_ < 0 || ::bind(fd_, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
    printLine(ConsoleStream::Error, "Cannot listen on %s:%u: %s", address,
              static_cast<unsigned>(port), std::strerror(errno));
    return false;
  }
  // Past the system's limit only where that is allowed; otherwise as much as the limit gives.
  const int size = kReceiveBuffer;
  if (setsockopt(fd_, SOL_SOCKET, SO_RCVBUFFORCE, &size, sizeof size) != 0) {
    setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
  }
  const int on = 1;
  setsockopt(fd_, SOL_SOCKET, SO_RXQ_OVFL, &on, sizeof on);
  setsockopt(fd_, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
  return true;
}

bool DatagramSocket::wait(const Requests& requests, int timeoutMs) {
  return requests.wait(fd_, POLLIN, timeoutMs);
}

std::chrono::steady_clock::time_point steadyArrival(
    std::chrono::system_clock::time_point stamp, std::chrono::system_clock::time_point realNow,
    std::chrono::steady_clock::time_point steadyNow) {
  const auto age =
      std::clamp<std::chrono::system_clock::duration>(realNow - stamp, {}, kLongestAge);
  return steadyNow - std::chrono::duration_cast<std::chrono::steady_clock::duration>(age);
}

DatagramBatch::DatagramBatch() {
  for (std::size_t i = 0; i < kDatagrams; ++i) {
    vectors[i] = iovec{datagrams[i].bytes, sizeof datagrams[i].bytes};
    msghdr& header = headers[i].msg_hdr;
    header.msg_name = &datagrams[i].source;
    header.msg_iov = &vectors[i];
    header.msg_iovlen = 1;
    header.msg_control = controls[i].data();
  }
}

bool DatagramSocket::receive(DatagramBatch& batch) {
  // Only the lengths change: the kernel writes back what it filled in.
  for (std::size_t i = 0; i < DatagramBatch::kDatagrams; ++i) {
    msghdr& header = batch.headers[i].msg_hdr;
    header.msg_namelen = sizeof batch.datagrams[i].source;
    header.msg_controllen = batch.controls[i].size();
    header.msg_flags = 0;
  }
  // MSG_TRUNC reports each datagram's real size even when it does not fit.
  const int received = recvmmsg(fd_, batch.headers.data(), DatagramBatch::kDatagrams,
                                MSG_DONTWAIT | MSG_TRUNC, nullptr);
  batch.count = received > 0 ? static_cast<std::size_t>(received) : 0;
  const auto realNow = std::chrono::system_clock::now();
  const auto steadyNow = std::chrono::steady_clock::now();  // also for one the kernel did not stamp
  for (std::size_t i = 0; i < batch.count; ++i) {
    DatagramBatch::Datagram& datagram = batch.datagrams[i];
    datagram.size = batch.headers[i].msg_len;
    datagram.arrival = steadyNow;
    msghdr& header = batch.headers[i].msg_hdr;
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
  return batch.count > 0;
}
