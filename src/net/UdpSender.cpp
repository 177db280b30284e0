#include "net/UdpSender.h"

#include "console/Console.h"
#include "net/FrameCodec.h"

UdpSender::UdpSender(const char* address, std::uint16_t port) {
  datagram_.reserve(kFrameBytes);

  // Each failure stops set-up, so at most one error line is printed. The library stays started
  // until destruction whatever happens here.
  const int started = startSocketLibrary();
  if (started != 0) {
    printLine(ConsoleStream::Error, "WSAStartup failed: %d", started);
    return;
  }
  socket_ = openUdpSocket();
  if (socket_ == kInvalidSocket) {
    printLine(ConsoleStream::Error, "Socket creation failed: %d", lastSocketError());
    return;
  }
  if (!makeDestination(address, port, destination_)) {
    printLine(ConsoleStream::Error, "Invalid address: %s", address);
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
    printLine(ConsoleStream::Error, "Send failed: %d", lastSocketError());
    return false;
  }
  return true;
}
