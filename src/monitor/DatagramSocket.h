#pragma once

#include <netinet/in.h>

#include <cstddef>
#include <cstdint>

// Owns one UDP socket bound to a local IPv4 address and port, and hands out what arrives.
// Call bind() first; the other calls need it to have succeeded.
class DatagramSocket {
 public:
  DatagramSocket() = default;
  ~DatagramSocket();
  DatagramSocket(const DatagramSocket&) = delete;
  DatagramSocket& operator=(const DatagramSocket&) = delete;

  // false after printing why (no IPv4 text, address in use, not a local address).
  bool bind(const char* address, std::uint16_t port);

  // Waits up to timeoutMs for a datagram; false on time-out or when a signal interrupted it.
  bool wait(int timeoutMs);

  // Takes the next datagram into buffer: its full size (which may exceed capacity: only capacity
  // bytes are kept), or -1 when none is queued.
  long receive(unsigned char* buffer, std::size_t capacity, sockaddr_in& source);

 private:
  int fd_ = -1;  // -1 until bind() has made the socket
};
