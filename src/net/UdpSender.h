#pragma once

#include <cstdint>

#include "joystick/ChannelFrame.h"
#include "net/SocketPlatform.h"
#include "wire/FrameCodec.h"

// Owns the socket library, one unconnected UDP socket and its destination, and sends each frame
// as one datagram, never waiting for the system: a datagram it cannot take at once is lost, as
// a late frame is worth less than none. Construction prints why a set-up failed and leaves a
// sender that is not usable(), whose every send() returns false. The destructor closes the
// socket and releases the socket library exactly once.
class UdpSender {
 public:
  // address is IPv4 number text, or a name that is looked up once, here; it is not kept. With
  // broadcast the socket may send to a broadcast address. Each datagram carries the first
  // channels of the frame, one of kChannelCounts.
  UdpSender(const char* address, std::uint16_t port, bool broadcast = false,
            int channels = kFrameChannels);
  ~UdpSender();
  UdpSender(const UdpSender&) = delete;
  UdpSender& operator=(const UdpSender&) = delete;

  // The socket exists and the destination is an address: sends can succeed.
  bool usable() const { return socket_ != kInvalidSocket; }

  // Hands the frame to the socket layer as one datagram; false on an unusable sender or an empty
  // frame, and when the system refused the datagram or would have made the send wait, with its
  // code in lastError(). Prints nothing and never retries.
  bool send(const ChannelFrame& frame);

  // The system's code for the last failed send; 0 when it failed without reaching the system.
  int lastError() const { return lastError_; }

 private:
  // Invalid until the socket exists, and again after a bad address.
  SocketHandle socket_ = kInvalidSocket;
  SocketAddress destination_{};            // set once the socket exists
  unsigned char datagram_[kFrameBytes]{};  // wire form of the last frame
  int channels_;                           // in each datagram
  int lastError_ = 0;
};
