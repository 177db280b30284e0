#include "net/UdpSender.h"

#include <string>

#include "net/AddressLookup.h"

UdpSender::UdpSender(const char* address, std::uint16_t port, bool broadcast, int channels,
                     Unresolved unresolved)
    : port_(port), channels_(channels) {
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
      if (!needsBroadcast_ && unresolved == Unresolved::TryAgain) {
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
    return name_ == nullptr && socket_ != kInvalidSocket;
  }
  destination_ = socketAddress(found, port_);
  address_ = found;
  name_ = nullptr;
  return true;
}

bool UdpSender::send(const ChannelFrame& frame) {
  if (!usable() || frame.empty()) {
    lastError_ = 0;
    return false;
  }
  const std::size_t size = encodeFrame(frame, channels_, datagram_);
  if (!sendDatagram(socket_, datagram_, size, destination_)) {
    lastError_ = lastSocketError();
    return false;
  }
  return true;
}
