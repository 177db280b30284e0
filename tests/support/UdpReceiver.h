#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "wire/FrameCodec.h"

namespace joystick_udp {

struct Datagram {
  std::vector<unsigned char> bytes;
  // When it arrived: the kernel's receive time stamp where the system gives one (Linux),
  // otherwise the time it was read. Only differences are meaningful.
  std::chrono::nanoseconds arrival;
};

// A UDP socket bound to address:port on loopback that collects what the program sends.
// Each test binds its own 127.x.y.z, so tests on port 1066 can run side by side.
class UdpReceiver {
 public:
  // Port 0 takes any free port, which port() then says.
  explicit UdpReceiver(const char* address, std::uint16_t port = kDestinationPort);
  ~UdpReceiver();
  UdpReceiver(const UdpReceiver&) = delete;
  UdpReceiver& operator=(const UdpReceiver&) = delete;

  bool bound() const { return bound_; }
  // The port it is bound to: the one asked for, or the system's choice for 0.
  std::uint16_t port() const;
  // Why the socket could not be made or bound: the system's error code, 0 when it was.
  int bindError() const { return bindError_; }
  std::uintptr_t socket() const { return socket_; }

  // The next datagram, waiting at most timeout for it.
  std::optional<Datagram> receive(std::chrono::milliseconds timeout);
  // Every datagram already queued, without waiting.
  std::vector<Datagram> drain();

 private:
  std::uintptr_t socket_;  // a descriptor or a Windows SOCKET
  bool bound_ = false;
  int bindError_ = 0;
};

// The bytes of a frame on the wire, built by hand for comparison.
std::vector<unsigned char> wireBytes(const std::vector<std::uint16_t>& channels);
// The bytes of a 24-channel frame whose channel 0 is first and every other channel rest.
std::vector<unsigned char> frameBytes(std::uint16_t first, std::uint16_t rest);

}  // namespace joystick_udp
