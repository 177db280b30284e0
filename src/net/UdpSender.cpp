#include "net/UdpSender.h"

#include "console/Console.h"

UdpSender::UdpSender(const char* address, std::uint16_t port, bool broadcast, int channels)
    : channels_(channels) {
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
  if (broadcast && !allowBroadcast(socket_)) {
    printLine(ConsoleStream::Error, "Broadcast permission refused: %d", lastSocketError());
    closeSocket(socket_);
    socket_ = kInvalidSocket;
    return;
  }
  // An empty text names nothing, though Windows would look it up as this machine.
  if (*address == '\0' || !makeDestination(address, port, broadcast, destination_)) {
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
  const std::size_t size = encodeFrame(frame, channels_, datagram_);
  if (!sendDatagram(socket_, datagram_, size, destination_)) {
    lastError_ = lastSocketError();
    return false;
  }
  return true;
}
