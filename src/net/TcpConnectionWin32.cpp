/*
 * Makes a TCP connection over Winsock on a non-blocking socket, where waiting is left to WSAPoll()
 * with the caller's time limit. connect() starts the library, opens the socket and waits for the
 * outcome; sendSome() and receiveSome() then move what they can at once, and ready() waits between
 * them. A failed connect() leaves what it started to the destructor.
 */
#include <winsock2.h>
// After winsock2.h, which it needs.
#include <ws2tcpip.h>

#include "console/WindowsText.h"
#include "net/TcpConnection.h"

namespace joystick_udp {

namespace {

SOCKET handleOf(SocketHandle socket) { return static_cast<SOCKET>(socket); }

}  // namespace

TcpConnection::~TcpConnection() {
  // The socket goes first, as closing it needs the library still started.
  if (socket_ != kInvalidSocket) {
    closesocket(handleOf(socket_));
  }
  if (libraryStarted_) {
    stopSocketLibrary();
  }
}

bool TcpConnection::connect(std::uint32_t address, std::uint16_t port, int timeoutMs,
                            std::string& why) {
  const int started = startSocketLibrary();
  libraryStarted_ = true;  // released once per attempt, whatever it returned
  if (started != 0) {
    why = systemReason(static_cast<unsigned long>(started));
    return false;
  }
  const SOCKET made = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (made == INVALID_SOCKET) {
    why = systemReason(static_cast<unsigned long>(WSAGetLastError()));
    return false;
  }
  socket_ = static_cast<SocketHandle>(made);
  // Set before connecting, so that ::connect() returns at once and timeoutMs bounds the wait.
  u_long nonBlocking = 1;
  ioctlsocket(made, static_cast<long>(FIONBIO), &nonBlocking);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  // Already in network byte order, unlike the port.
  to.sin_addr.s_addr = address;
  if (::connect(made, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0) {
    return true;
  }
  if (WSAGetLastError() != WSAEWOULDBLOCK) {
    why = systemReason(static_cast<unsigned long>(WSAGetLastError()));
    return false;
  }
  // A connection refused shows as an error on the socket, not as room to write (WSAPoll).
  WSAPOLLFD watched{made, POLLWRNORM, 0};
  if (WSAPoll(&watched, 1, timeoutMs) <= 0) {
    why = "no answer within " + std::to_string(timeoutMs / 1000) + " s";
    return false;
  }
  int error = 0;
  int size = sizeof error;
  getsockopt(made, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &size);
  // With no code on the socket, POLLERR or POLLHUP alone is told as a refusal.
  if (error != 0 || (watched.revents & (POLLERR | POLLHUP)) != 0) {
    why = systemReason(static_cast<unsigned long>(error != 0 ? error : WSAECONNREFUSED));
    return false;
  }
  return true;
}

long TcpConnection::sendSome(SocketHandle socket, const unsigned char* data, std::size_t size) {
  const int sent =
      ::send(handleOf(socket), reinterpret_cast<const char*>(data), static_cast<int>(size), 0);
  // 0 means no room now, try later; -1 means the send failed.
  return sent >= 0 ? sent : WSAGetLastError() == WSAEWOULDBLOCK ? 0 : -1;
}

long TcpConnection::receiveSome(SocketHandle socket, unsigned char* data, std::size_t size) {
  const int read = recv(handleOf(socket), reinterpret_cast<char*>(data), static_cast<int>(size), 0);
  // recv() gives 0 once the peer has closed, which becomes -1 here, so that 0 can mean nothing has
  // come yet.
  return read > 0 ? read : read == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK ? 0 : -1;
}

bool TcpConnection::ready(SocketHandle socket, bool toWrite, int timeoutMs) {
  WSAPOLLFD watched{handleOf(socket), static_cast<short>(toWrite ? POLLWRNORM : POLLRDNORM), 0};
  // An error or hang-up counts as ready too; the next send or receive reports it.
  return WSAPoll(&watched, 1, timeoutMs) > 0;
}

}  // namespace joystick_udp
