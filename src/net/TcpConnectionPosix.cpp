/*
 * Supplies the POSIX side of the connection on a non-blocking socket, with poll() doing the
 * waiting. connect() starts the handshake, waits for the socket to become writable and then asks
 * how it ended. sendSome() and receiveSome() reduce a result to positive, 0 or negative, and
 * ready() does the waiting around them.
 */
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "net/TcpConnection.h"

namespace joystick_udp {

namespace {

int descriptor(SocketHandle socket) { return static_cast<int>(socket); }

bool readyFor(int fd, short events, int timeoutMs) {
  pollfd watched{fd, events, 0};
  int got = 0;
  // A signal ends poll() early with EINTR, which must not pass for a timeout.
  do {
    got = poll(&watched, 1, timeoutMs);
  } while (got < 0 && errno == EINTR);
  return got > 0;
}

}  // namespace

TcpConnection::~TcpConnection() {
  if (socket_ != kInvalidSocket) {
    close(descriptor(socket_));
  }
}

bool TcpConnection::connect(std::uint32_t address, std::uint16_t port, int timeoutMs,
                            std::string& why) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
  if (fd < 0) {
    why = std::strerror(errno);
    return false;
  }
  // Stored before the outcome is known, so the destructor closes it after a failed attempt too.
  socket_ = static_cast<SocketHandle>(fd);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  to.sin_addr.s_addr = address;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0) {
    return true;
  }
  if (errno != EINPROGRESS) {
    why = std::strerror(errno);
    return false;
  }
  if (!readyFor(fd, POLLOUT, timeoutMs)) {
    why = "no answer within " + std::to_string(timeoutMs / 1000) + " s";
    return false;
  }
  // Writable means only that the attempt is over; SO_ERROR holds 0 or the reason it failed.
  int error = 0;
  socklen_t size = sizeof error;
  getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size);
  if (error != 0) {
    why = std::strerror(error);
    return false;
  }
  return true;
}

long TcpConnection::sendSome(SocketHandle socket, const unsigned char* data, std::size_t size) {
  // MSG_NOSIGNAL turns a closed connection into an error instead of a SIGPIPE, which would end the
  // program by default.
  const ssize_t sent = ::send(descriptor(socket), data, size, MSG_NOSIGNAL);
  return sent >= 0 ? static_cast<long>(sent) : errno == EAGAIN || errno == EINTR ? 0 : -1;
}

long TcpConnection::receiveSome(SocketHandle socket, unsigned char* data, std::size_t size) {
  const ssize_t read = recv(descriptor(socket), data, size, 0);
  // A read of 0 is the peer's orderly close and becomes -1, since 0 from here means nothing yet.
  return read > 0                                          ? static_cast<long>(read)
         : read < 0 && (errno == EAGAIN || errno == EINTR) ? 0
                                                           : -1;
}

bool TcpConnection::ready(SocketHandle socket, bool toWrite, int timeoutMs) {
  return readyFor(descriptor(socket), toWrite ? POLLOUT : POLLIN, timeoutMs);
}

}  // namespace joystick_udp
