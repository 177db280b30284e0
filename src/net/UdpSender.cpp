#include "net/UdpSender.h"

#include <cstdio>

#include "net/FrameCodec.h"

UdpSender::UdpSender(const char* address, std::uint16_t port) {
  datagram_.reserve(kFrameBytes);

  // Each failure stops set-up, so at most one error line is printed. The library stays started
  // until destruction whatever happens here.
  const int started = startSocketLibrary();
  if (started != 0) {
    std::fprintf(stderr, "WSAStartup failed: %d\n", started);
    return;
  }
  socket_ = openUdpSocket();
  if (socket_ == kInvalidSocket) {
    std::fprintf(stderr, "Socket creation failed: %d\n", lastSocketError());
    return;
  }
  if (!makeDestination(address, port, destination_)) {
    std::fprintf(stderr, "Invalid address: %s\n", address);
    closeSocket(socket_);
    socket_ = kInvalidSocket;
  }
}

UdpSender::~UdpSender() {
  if (socket_ != kInvalidSocket) {
    closeSocket(socket_);
  }
  stopSocketLibrary();
}

bool UdpSender::send(const ChannelFrame& frame) {
  if (socket_ == kInvalidSocket || frame.empty()) {
    return false;
  }
  datagram_.resize(frame.size() * kBytesPerChannel);
  encodeFrame(frame, datagram_.data());
  if (!sendDatagram(socket_, datagram_.data(), datagram_.size(), destination_)) {
    std::fprintf(stderr, "Send failed: %d\n", lastSocketError());
    return false;
  }
  return true;
}
