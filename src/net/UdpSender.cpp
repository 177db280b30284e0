/*
 * Sends datagrams to one destination, which is set at construction, found later by lookUpAgain(),
 * or named by answer() after listenOn(). The constructor goes from library to socket to address
 * and stops at the first failure; a socket already open is then closed and marked invalid, which
 * makes usable() false. send() and sendLast() go through sendAside(), which changes no member.
 */
#include "net/UdpSender.h"

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "net/AddressLookup.h"

namespace joystick_udp {

namespace {
constexpr int kLastTries = 10;
}  // namespace

UdpSender::UdpSender(const char* address, std::uint16_t port, bool broadcast, Unresolved unresolved)
    : port_(port) {
  // Each failure stops set-up, so there is at most one reason. The library stays started until
  // destruction whatever happens here.
  const int started = startSocketLibrary();
  if (started != 0) {
    failure_ = "WSAStartup failed: " + std::to_string(started);
    return;
  }
  socket_ = openUdpSocket();
  if (socket_ == kInvalidSocket) {
    failure_ = "Socket creation failed: " + std::to_string(lastSocketError());
    return;
  }
  if (broadcast && !allowBroadcast(socket_)) {
    // The code is read before closeSocket(), which may replace it.
    failure_ = "Broadcast permission refused: " + std::to_string(lastSocketError());
    closeSocket(socket_);
    socket_ = kInvalidSocket;
    return;
  }
  std::uint32_t found = 0;
  switch (lookUpAddress(address, found, lookupFailure_)) {
    case Lookup::AllOnes:
      if (broadcast) {
        break;
      }
      needsBroadcast_ = true;
      [[fallthrough]];
    case Lookup::NotFound:
      // All ones without broadcast arrives here with needsBroadcast_ set and skips the retry:
      // waiting would not change that address.
      if (!needsBroadcast_ && unresolved == Unresolved::TryAgain) {
        // Only the pointer is kept, so the caller's text must stay valid until the name resolves.
        name_ = address;
        return;
      }
      [[fallthrough]];
    case Lookup::NotAnAddress:
      failure_ = std::string("Invalid address: ") + address;
      closeSocket(socket_);
      socket_ = kInvalidSocket;
      return;
    case Lookup::Found:
      break;
  }
  destination_ = socketAddress(found, port);
  address_ = found;
}

UdpSender::~UdpSender() {
  if (socket_ != kInvalidSocket) {
    closeSocket(socket_);
  }
  stopSocketLibrary();
}

bool UdpSender::lookUpAgain() {
  std::uint32_t found = 0;
  if (name_ == nullptr || !lookUpName(name_, found, lookupFailure_)) {
    // With no name waiting, the answer is whether the set-up worked; a failed look-up keeps name_
    // for the next try.
    return name_ == nullptr && socket_ != kInvalidSocket;
  }
  destination_ = socketAddress(found, port_);
  address_ = found;
  name_ = nullptr;
  return true;
}

bool UdpSender::send(const unsigned char* data, std::size_t size) {
  const int code = sendAside(data, size);
  lastError_ = code > 0 ? code : 0;
  return code == 0;
}

bool UdpSender::sendLast(const unsigned char* data, std::size_t size) {
  bool sent = send(data, size);
  // Ten sends at most, with nine sleeps between them; any other error ends the loop at once.
  for (int tries = 1; !sent && isWouldBlock(lastError_) && tries < kLastTries; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    sent = send(data, size);
  }
  return sent;
}

int UdpSender::sendAside(const unsigned char* data, std::size_t size) const {
  if (!usable() || !answering()) {
    return -1;
  }
  return sendDatagram(socket_, data, size, destination_) ? 0 : lastSocketError();
}

bool UdpSender::listenOn(std::uint16_t port, std::string& why) {
  if (!usable() || !bindToPort(socket_, port)) {
    why =
        "Cannot listen on port " + std::to_string(port) + ": " + socketErrorText(lastSocketError());
    return false;
  }
  known_.store(false, std::memory_order_release);
  return true;
}

void UdpSender::answer(SenderId peer) {
  // The port in network byte order: its bytes in memory are the number's, most significant first.
  unsigned char bytes[2];
  std::memcpy(bytes, &peer.port, sizeof bytes);
  // Port 14550 arrives as the bytes 56 and 214, and 56 * 256 + 214 gives the number back on any
  // machine.
  destination_ = socketAddress(peer.address, static_cast<std::uint16_t>(bytes[0] << 8 | bytes[1]));
  address_ = peer.address;
  // Stored last: a thread whose answering() reads true then also sees the destination written
  // above.
  known_.store(true, std::memory_order_release);
}

}  // namespace joystick_udp
