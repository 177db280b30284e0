#pragma once

#include <cstdint>

#include "joystick/ChannelFrame.h"
#include "net/SocketPlatform.h"
#include "wire/FrameCodec.h"

// Owns the socket library, one unconnected UDP socket and its destination, and sends each frame
// as one datagram. Construction never fails outwardly: a failed set-up prints why and leaves a
// sender whose every send() returns false. The destructor closes the socket and releases the
// socket library exactly once.
class UdpSender {
 public:
  // address is dotted IPv4 text; it is converted, never looked up, and not kept.
  UdpSender(const char* address, std::uint16_t port);
  ~UdpSender();
  UdpSender(const UdpSender&) = delete;
  UdpSender& operator=(const UdpSender&) = delete;

  // Hands the frame to the socket layer as one datagram; false on an unusable sender or an empty
  // frame (silently) and on a failed send (after printing the error code). Never retries.
  bool send(const ChannelFrame& frame);

 private:
  SocketHandle socket_ =
      kInvalidSocket;            // invalid until the socket exists, and after a bad address
  SocketAddress destination_{};  // set once the socket exists
  unsigned char datagram_[kFrameBytes]{};  // wire form of the last frame
};
