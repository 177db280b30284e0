#include "net/UdpSender.h"

#include "console/Console.h"

UdpSender::UdpSender(const char* address, std::uint16_t port) {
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
    lastError_ = 0;
    return false;
  }
  const std::size_t size = encodeFrame(frame, datagram_);
  if (!sendDatagram(socket_, datagram_, size, destination_)) {
    lastError_ = lastSocketError();
    return false;
  }
  return true;
}
