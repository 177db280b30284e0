#pragma once

#include <cstdint>

#include "frame/ChannelFrame.h"
#include "net/SocketPlatform.h"
#include "wire/FrameCodec.h"

// Owns the socket library, one unconnected UDP socket and its destination, and sends each frame
// as one datagram, never waiting for the system: a datagram it cannot take at once is lost, as
// a late frame is worth less than none. Construction prints why a set-up failed and leaves a
// sender that is not usable(), whose every send() returns false. The destructor closes the
// socket and releases the socket library exactly once.
class UdpSender {
 public:
  // What construction does with a host name that does not resolve: ends the set-up with
  // "Invalid address", or keeps the socket for lookUpAgain(), silently.
  enum class Unresolved { Invalid, TryAgain };

  // address is IPv4 number text, or a name that is looked up here; it is kept only while a name
  // waits to resolve. With broadcast the socket may send to a broadcast address. Each datagram
  // carries the first channels of the frame, one of kChannelCounts.
  UdpSender(const char* address, std::uint16_t port, bool broadcast = false,
            int channels = kFrameChannels, Unresolved unresolved = Unresolved::Invalid);
  ~UdpSender();
  UdpSender(const UdpSender&) = delete;
  UdpSender& operator=(const UdpSender&) = delete;

  // The socket exists and the destination is an address: sends can succeed.
  bool usable() const { return socket_ != kInvalidSocket && name_ == nullptr; }

  // With Unresolved::TryAgain: the address is a name that has not resolved yet, and why not.
  bool awaitingName() const { return name_ != nullptr; }
  const char* lookupFailure() const { return lookupFailure_; }
  // Looks the name up again; true once it has resolved and the sender is usable.
  bool lookUpAgain();

  // Hands the frame to the socket layer as one datagram; false on an unusable sender or an empty
  // frame, and when the system refused the datagram or would have made the send wait, with its
  // code in lastError(). Prints nothing and never retries.
  bool send(const ChannelFrame& frame);

  // The system's code for the last failed send; 0 when it failed without reaching the system.
  int lastError() const { return lastError_; }
  // The socket and the destination, for a send that cannot go through send(): one from a stop's
  // handler. Valid while usable().
  SocketHandle socket() const { return socket_; }
  const SocketAddress& destination() const { return destination_; }

  // The last send was refused as one to a broadcast address without broadcast permission: the
  // system's code for it, to an address that is a broadcast address here.
  bool refusedAsBroadcast() const {
    return lastError_ != 0 && isBroadcastRefusal(lastError_) &&
           isBroadcastAddress(socket_, address_);
  }

 private:
  // Invalid until the socket exists, and again after a bad address.
  SocketHandle socket_ = kInvalidSocket;
  SocketAddress destination_{};            // set once the address is known
  std::uint32_t address_ = 0;              // the destination's, network byte order; with it
  unsigned char datagram_[kFrameBytes]{};  // wire form of the last frame
  std::uint16_t port_;
  int channels_;  // in each datagram
  int lastError_ = 0;
  const char* name_ = nullptr;  // the name while it waits to resolve, else null
  const char* lookupFailure_ = "";
};
