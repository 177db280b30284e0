#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

struct Datagram {
  std::vector<unsigned char> bytes;
  std::chrono::nanoseconds arrival;  // the kernel's receive time stamp (CLOCK_REALTIME)
};

// A UDP socket bound to address:port on loopback that collects what the program sends.
// Each test binds its own 127.x.y.z, so tests on port 1066 can run side by side.
class UdpReceiver {
 public:
  explicit UdpReceiver(const char* address, std::uint16_t port = 1066);
  ~UdpReceiver();
  UdpReceiver(const UdpReceiver&) = delete;
  UdpReceiver& operator=(const UdpReceiver&) = delete;

  bool bound() const { return bound_; }
  int fd() const { return fd_; }

  // The next datagram, waiting at most timeout for it.
  std::optional<Datagram> receive(std::chrono::milliseconds timeout);
  // Every datagram already queued, without waiting.
  std::vector<Datagram> drain();

 private:
  int fd_ = -1;
  bool bound_ = false;
};

// The bytes of a frame on the wire, built by hand for comparison.
std::vector<unsigned char> wireBytes(const std::vector<std::uint16_t>& channels);
