#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "console/WindowsText.h"
#include "net/AddressLookup.h"
#include "net/DatagramSocket.h"

namespace joystick_udp {

namespace {

// The system's words for a Windows Sockets error code, on one line.
std::string reasonFor(int code) { return systemReason(static_cast<unsigned long>(code)); }

}  // namespace

// A datagram is read whole into scratch, as Windows tells a datagram's size only to a buffer
// that holds it, and its first bytes are kept. The event is signalled while datagrams wait.
struct DatagramSocket::Platform {
  bool started = false;  // the socket library, released in the destructor
  SOCKET socket = INVALID_SOCKET;
  WSAEVENT readable = WSA_INVALID_EVENT;
  std::array<char, 65536> scratch{};
};

DatagramSocket::DatagramSocket() : platform_(std::make_unique<Platform>()) {
  WSADATA granted;
  platform_->started = WSAStartup(MAKEWORD(2, 2), &granted) == 0;
}

DatagramSocket::~DatagramSocket() {
  if (platform_->socket != INVALID_SOCKET) {
    closesocket(platform_->socket);
  }
  if (platform_->readable != WSA_INVALID_EVENT) {
    WSACloseEvent(platform_->readable);
  }
  if (platform_->started) {
    WSACleanup();
  }
}

bool DatagramSocket::knowsDrops() const { return false; }

bool DatagramSocket::bind(const char* address, std::uint16_t port, std::string& why) {
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_port = htons(port);
  std::uint32_t named = 0;
  if (!localAddress(address, named, why)) {
    return false;
  }
  local.sin_addr.s_addr = named;
  // Windows binds no group address: the socket listens on every interface and joins the group.
  const in_addr group = local.sin_addr;
  const bool joins = isMulticast(group.s_addr);
  if (joins) {
    local.sin_addr.s_addr = htonl(INADDR_ANY);
  }
  SOCKET& made = platform_->socket;
  made = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  bool listening = made != INVALID_SOCKET &&
                   ::bind(made, reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0;
  if (listening && joins) {
    ip_mreq membership{};
    membership.imr_multiaddr = group;
    membership.imr_interface.s_addr = htonl(INADDR_ANY);
    listening = setsockopt(made, IPPROTO_IP, IP_ADD_MEMBERSHIP,
                           reinterpret_cast<const char*>(&membership), sizeof membership) == 0;
  }
  if (listening) {
    const int size = kReceiveBufferBytes;
    setsockopt(made, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&size), sizeof size);
    // The event makes the socket non-blocking as well; without it every wait would end at once.
    platform_->readable = WSACreateEvent();
    listening = platform_->readable != WSA_INVALID_EVENT &&
                WSAEventSelect(made, platform_->readable, FD_READ) == 0;
  }
  if (!listening) {
    why = std::string("Cannot listen on ") + address + ":" + std::to_string(port) + ": " +
          reasonFor(WSAGetLastError());
    return false;
  }
  return true;
}

DatagramSocket::Woken DatagramSocket::wait(std::intptr_t wake, int timeoutMs) {
  const HANDLE events[2] = {platform_->readable, reinterpret_cast<HANDLE>(wake)};
  const DWORD result = WaitForMultipleObjects(
      2, events, FALSE, timeoutMs < 0 ? INFINITE : static_cast<DWORD>(timeoutMs));
  return result == WAIT_OBJECT_0 + 1 ? Woken::Wake
         : result == WAIT_OBJECT_0   ? Woken::Datagram
                                     : Woken::Time;
}

// Windows gives each datagram for a port to one of the sockets bound to it, which one undefined
// (Microsoft's documentation of SO_REUSEADDR), so a second socket for the preferred sender would
// lose some of its datagrams to the first, or take others'. The one socket serves all, and a
// flood is held off by the caller's time bound (drain()).
void DatagramSocket::prefer(SenderId) {}

std::intptr_t DatagramSocket::readyHandle() const {
  return reinterpret_cast<std::intptr_t>(platform_->readable);
}

std::size_t DatagramSocket::receive() {
  // The event is signalled again by the next datagram, or at once while one is left.
  WSANETWORKEVENTS happened;
  WSAEnumNetworkEvents(platform_->socket, platform_->readable, &happened);
  std::size_t count = 0;
  const auto now = std::chrono::steady_clock::now();
  while (count < kBatch) {
    sockaddr_in from{};
    int fromSize = sizeof from;
    const int size = recvfrom(platform_->socket, platform_->scratch.data(),
                              static_cast<int>(platform_->scratch.size()), 0,
                              reinterpret_cast<sockaddr*>(&from), &fromSize);
    if (size == SOCKET_ERROR) {
      const int error = WSAGetLastError();
      // An earlier datagram's refusal, reported late; anything else ends the batch.
      if (error == WSAECONNRESET) {
        continue;
      }
      break;
    }
    ReceivedDatagram& datagram = batch_[count++];
    datagram.size = static_cast<std::size_t>(size);
    std::memcpy(datagram.bytes, platform_->scratch.data(),
                std::min(datagram.size, sizeof datagram.bytes));
    datagram.address = from.sin_addr.s_addr;
    datagram.port = from.sin_port;
    datagram.arrival = now;  // Windows stamps no datagram
  }
  return count;
}

}  // namespace joystick_udp
