#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "net/SocketPlatform.h"

namespace joystick_udp {

// One TCP connection to an IPv4 address and port, for a peer that speaks over a stream (a
// vehicle's first link: ArduPilot's simulator has it on TCP port 5760). Owns its socket; each call
// waits at most the time it is given, and a stop is not looked at: the caller keeps them short.
class TcpConnection {
 public:
  TcpConnection() = default;
  ~TcpConnection();
  TcpConnection(const TcpConnection&) = delete;
  TcpConnection& operator=(const TcpConnection&) = delete;

  // Connects to the address (network byte order) within timeoutMs; false with the system's
  // reason in words.
  bool connect(std::uint32_t address, std::uint16_t port, int timeoutMs, std::string& why);

  // Sends all of it within timeoutMs; false otherwise.
  bool send(const unsigned char* data, std::size_t size, int timeoutMs);

  // Up to size bytes that come within timeoutMs, got 0 for none; false once the peer has closed
  // the connection or it failed.
  bool receive(unsigned char* data, std::size_t size, std::size_t& got, int timeoutMs);

 private:
  // One file per system: a send or a receive of what the system takes at once (> 0 bytes, 0 where
  // it would wait, < 0 on failure or, for a receive, the peer's close), and the wait for one.
  static long sendSome(SocketHandle socket, const unsigned char* data, std::size_t size);
  static long receiveSome(SocketHandle socket, unsigned char* data, std::size_t size);
  static bool ready(SocketHandle socket, bool toWrite, int timeoutMs);

  SocketHandle socket_ = kInvalidSocket;
  [[maybe_unused]] bool libraryStarted_ = false;  // Windows: the socket library was started
};

}  // namespace joystick_udp
