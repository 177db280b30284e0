#pragma once

#include <netinet/in.h>
#include <sys/socket.h>

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>

#include "monitor/Requests.h"

// When a datagram arrived, on the steady clock. The kernel stamps arrivals on the system clock,
// which a correction may step, so a stamp counts by its age when it is read (realNow, steadyNow
// read together): an age that a step made negative counts as none, and one longer than
// kLongestAge, which a step forward makes, as that.
inline constexpr std::chrono::seconds kLongestAge{1};
std::chrono::steady_clock::time_point steadyArrival(
    std::chrono::system_clock::time_point stamp, std::chrono::system_clock::time_point realNow,
    std::chrono::steady_clock::time_point steadyNow);

// Room for one batch of datagrams, made once: each datagram's first bytes (enough to tell a
// frame from anything else), its real size, its sender and when the kernel received it. The
// kernel's headers point into it from construction on, so it stays where it was made.
struct DatagramBatch {
  DatagramBatch();
  DatagramBatch(const DatagramBatch&) = delete;
  DatagramBatch& operator=(const DatagramBatch&) = delete;

  static constexpr std::size_t kDatagrams = 256;
  static constexpr std::size_t kKeptBytes = 64;  // a frame is 48; more only needs its size

  struct Datagram {
    unsigned char bytes[kKeptBytes];
    std::size_t size = 0;  // the real size, which may exceed kKeptBytes
    sockaddr_in source{};
    std::chrono::steady_clock::time_point arrival{};
  };

  std::array<Datagram, kDatagrams> datagrams{};
  std::size_t count = 0;  // valid datagrams from the start of datagrams

  // Kernel-side bookkeeping for recvmmsg.
  std::array<mmsghdr, kDatagrams> headers{};
  std::array<iovec, kDatagrams> vectors{};
  alignas(cmsghdr) std::array<std::array<unsigned char, 64>, kDatagrams> controls{};
};

// Owns one UDP socket bound to a local IPv4 address and port, with a receive buffer sized for a
// sender that never pauses, and hands out what arrives in batches. Call bind() first; the other
// calls need it to have succeeded.
class DatagramSocket {
 public:
  DatagramSocket() = default;
  ~DatagramSocket();
  DatagramSocket(const DatagramSocket&) = delete;
  DatagramSocket& operator=(const DatagramSocket&) = delete;

  // Takes the same address text as the sender (inet_aton: "127.1" too). false after printing
  // why (not an IPv4 address, address in use, not a local address).
  bool bind(const char* address, std::uint16_t port);

  // Waits up to timeoutMs for a datagram (0: only looks); false on time-out or a request.
  bool wait(const Requests& requests, int timeoutMs);

  // Takes what is queued, up to one batch, without waiting; false when nothing was.
  bool receive(DatagramBatch& batch);

  // Datagrams the kernel dropped because the receive buffer was full, as last reported.
  std::uint32_t dropped() const { return dropped_; }

 private:
  int fd_ = -1;  // -1 until bind() has made the socket
  std::uint32_t dropped_ = 0;
};
