#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "monitor/Requests.h"

// When a datagram arrived, on the steady clock. A kernel stamps arrivals on the system clock,
// which a correction may step, so a stamp counts by its age when it is read (realNow, steadyNow
// read together): an age that a step made negative counts as none, and one longer than
// kLongestAge, which a step forward makes, as that.
inline constexpr std::chrono::seconds kLongestAge{1};
std::chrono::steady_clock::time_point steadyArrival(
    std::chrono::system_clock::time_point stamp, std::chrono::system_clock::time_point realNow,
    std::chrono::steady_clock::time_point steadyNow);

// One datagram as the monitor keeps it: its first bytes (enough to tell a frame from anything
// else), its real size, its sender and when it arrived.
struct Datagram {
  static constexpr std::size_t kKeptBytes = 64;  // a frame is 48 at most; more only needs its size
  unsigned char bytes[kKeptBytes];
  std::size_t size = 0;       // the real size, which may exceed kKeptBytes
  std::uint32_t address = 0;  // the sender, network byte order
  std::uint16_t port = 0;     // network byte order
  std::chrono::steady_clock::time_point arrival{};
};

// Owns one UDP socket bound to a local IPv4 address and port, with a receive buffer sized for a
// sender that never pauses, and the room for one batch of what arrives, made once. Call bind()
// first; the other calls need it to have succeeded. One file per system (recvmmsg with the
// kernel's stamps and drop count on Linux; Windows Sockets, which tell neither).
class DatagramSocket {
 public:
  static constexpr std::size_t kBatch = 256;
  // A back-to-back sender fills a small buffer within tens of milliseconds while the screen is
  // drawn; a few MiB carry it through.
  static constexpr int kReceiveBufferBytes = 8 << 20;

  DatagramSocket();
  ~DatagramSocket();
  DatagramSocket(const DatagramSocket&) = delete;
  DatagramSocket& operator=(const DatagramSocket&) = delete;

  // Takes the same text as the sender: number text (127.1 too) or a host name, looked up once. A
  // multicast group's address joins the group. false after printing why (not an IPv4 address or
  // a name that resolves, address in use, not a local address).
  bool bind(const char* address, std::uint16_t port);

  // Waits up to timeoutMs for a datagram (0: only looks); false on time-out or a request.
  bool wait(const Requests& requests, int timeoutMs);

  // Takes what is queued, up to one batch, without waiting; how many (0 when nothing was). They
  // stay in datagram() until the next receive().
  std::size_t receive();
  const Datagram& datagram(std::size_t index) const { return batch_[index]; }

  // Datagrams the system dropped because the receive buffer was full, as last reported; only
  // where knowsDrops() (not on Windows).
  std::uint32_t dropped() const { return dropped_; }
  bool knowsDrops() const;

 private:
  // The address the text names, or false after saying it is not one.
  static bool localAddress(const char* text, std::uint32_t& address);

  struct Platform;  // the system's socket and its bookkeeping; made once, by the constructor
  std::array<Datagram, kBatch> batch_{};
  std::unique_ptr<Platform> platform_;
  std::uint32_t dropped_ = 0;
};
