#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "net/Senders.h"
#include "net/SocketPlatform.h"

namespace joystick_udp {

// Owns the socket library, one unconnected UDP socket and its destination, and sends bytes made
// elsewhere (the frame's encoder, a MAVLink message) as one datagram each, never waiting for the
// system: a datagram it cannot take at once is lost, as a late frame is worth less than none. A
// set-up that failed leaves a sender that is not usable(), whose every send() returns false, and
// says why in failure() for the program to print; the sender prints nothing. The destructor closes
// the socket and releases the socket library exactly once.
class UdpSender {
 public:
  // What construction does with a host name that does not resolve: ends the set-up with
  // "Invalid address", or keeps the socket for lookUpAgain(), silently.
  enum class Unresolved { Invalid, TryAgain };

  // address is IPv4 number text, or a name that is looked up here; it is kept only while a name
  // waits to resolve. With broadcast the socket may send to a broadcast address.
  UdpSender(const char* address, std::uint16_t port, bool broadcast = false,
            Unresolved unresolved = Unresolved::Invalid);
  ~UdpSender();
  UdpSender(const UdpSender&) = delete;
  UdpSender& operator=(const UdpSender&) = delete;

  // The socket exists and the destination is an address: sends can succeed (and go nowhere
  // while a destination to answer is not known yet).
  bool usable() const { return socket_ != kInvalidSocket && name_ == nullptr; }

  // Binds the socket to a local port of every address before its first send, so that a peer
  // that speaks there first is heard, and answered once answer() names it: until then every send
  // goes nowhere, and fails with no code. false with the reason ("Cannot listen on port 14550:
  // Address already in use").
  bool listenOn(std::uint16_t port, std::string& why);
  // The destination from now on, from any thread. The first answer() may come while sends go on;
  // a later one must not, and the caller keeps them apart (MavlinkSequence).
  void answer(SenderId peer);
  bool answering() const { return known_.load(std::memory_order_acquire); }
  // The socket, for a thread that reads what comes back (SocketWait, receiveDatagram()).
  SocketHandle socket() const { return socket_; }

  // Why the set-up failed, as the line to say ("Invalid address: x", "Socket creation failed:
  // 24"); empty when it did not. needsBroadcast(): the address was 255.255.255.255, which only a
  // socket with broadcast permission may send to.
  const std::string& failure() const { return failure_; }
  bool needsBroadcast() const { return needsBroadcast_; }

  // With Unresolved::TryAgain: the address is a name that has not resolved yet, and why not.
  bool awaitingName() const { return name_ != nullptr; }
  const char* lookupFailure() const { return lookupFailure_; }
  // Looks the name up again; true once it has resolved and the sender is usable.
  bool lookUpAgain();

  // Hands the bytes to the socket layer as one datagram; false on an unusable sender, and when the
  // system refused the datagram or would have made the send wait, with its code in lastError().
  // Prints nothing and never retries.
  bool send(const unsigned char* data, std::size_t size);
  // The run's last datagram, which matters more than a late one: a send the system could not
  // take at once is tried again, a few times a millisecond apart, before it counts as failed.
  bool sendLast(const unsigned char* data, std::size_t size);
  // The same from any thread beside the one that sends the frames, which it leaves alone: the
  // system's code for a failure, -1 for one that reached no system, or 0.
  int sendAside(const unsigned char* data, std::size_t size) const;

  // The system's code for the last failed send; 0 when it failed without reaching the system.
  int lastError() const { return lastError_; }

  // The last send was refused with the code the system gives a send to a broadcast address
  // without broadcast permission (a firewall's refusal has it too); refusedAsBroadcast() also
  // asks the system whether the destination is one, which costs it a look at its networks: once,
  // never every pass.
  bool refusedLikeABroadcast() const { return lastError_ != 0 && isBroadcastRefusal(lastError_); }
  bool refusedAsBroadcast() const { return refusedLikeABroadcast() && sendsToBroadcast(); }
  // The destination is a broadcast address here (all ones, or one of this machine's networks');
  // asks the system, once the destination is known.
  bool sendsToBroadcast() const { return isBroadcastAddress(socket_, address_); }
  // The same, with the netmask of the network it is the broadcast address of (0 for all ones).
  bool sendsToBroadcast(std::uint32_t& mask) const {
    return broadcastNetmask(socket_, address_, mask);
  }
  // The destination, network byte order; 0 until it is known.
  std::uint32_t address() const { return address_; }

 private:
  // Invalid until the socket exists, and again after a bad address.
  SocketHandle socket_ = kInvalidSocket;
  SocketAddress destination_{};  // set once the address is known
  std::uint32_t address_ = 0;    // the destination's, network byte order; with it
  std::uint16_t port_;
  int lastError_ = 0;
  const char* name_ = nullptr;  // the name while it waits to resolve, else null
  const char* lookupFailure_ = "";
  std::string failure_;  // why the set-up failed, or empty
  bool needsBroadcast_ = false;
  // The destination is known; false while a peer to answer is waited for (listenOn()).
  std::atomic<bool> known_{true};
};

}  // namespace joystick_udp
