#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "monitor/Output.h"
#include "monitor/WaitPosix.h"

namespace joystick_udp {

namespace {
// How writes go: at once, as nothing makes them wait (a file, /dev/null); through a
// non-blocking description of the monitor's own, or non-blocking sends to a socket; or, where a
// pipe or a terminal could not be opened anew, in pieces small enough to take at once.
enum Kind { kDirect, kOwn, kSocket, kPieces };
}  // namespace

Output::Output(const Requests& requests) : requests_(requests), handle_(STDOUT_FILENO) {
  struct stat status {};
  if (fstat(STDOUT_FILENO, &status) != 0) {
    return;
  }
  if (S_ISSOCK(status.st_mode)) {
    kind_ = kSocket;
  } else if (S_ISFIFO(status.st_mode) || isatty(STDOUT_FILENO) != 0) {
    // The same pipe or terminal, with flags of its own.
    const int own = open("/proc/self/fd/1", O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    handle_ = own >= 0 ? own : STDOUT_FILENO;
    kind_ = own >= 0 ? kOwn : kPieces;
  }
}

struct Output::Writer {};

Output::~Output() {
  if (kind_ == kOwn) {
    close(static_cast<int>(handle_));
  }
}

bool Output::writeUntil(std::intptr_t handle, const char* data, std::size_t size, bool untilStop,
                        Clock::time_point deadline) {
  const int fd = static_cast<int>(handle);
  while (size > 0) {
    if (untilStop && requests_.stop()) {
      errno = EINTR;
      return false;
    }
    int waitMs = -1;
    if (deadline != Clock::time_point::max()) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
      if (left.count() <= 0) {
        errno = ETIMEDOUT;
        return false;
      }
      waitMs = static_cast<int>(left.count());
    }
    std::size_t chunk = size;
    if (kind_ == kPieces) {
      // A blocking pipe that reports room takes PIPE_BUF bytes without waiting.
      if (!waitFor(requests_, fd, POLLOUT, waitMs)) {
        continue;
      }
      chunk = std::min<std::size_t>(size, PIPE_BUF);
    }
    const ssize_t written =
        kind_ == kSocket ? send(fd, data, chunk, MSG_DONTWAIT) : ::write(fd, data, chunk);
    if (written > 0) {
      data += written;
      size -= static_cast<std::size_t>(written);
    } else if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      waitFor(requests_, fd, POLLOUT, waitMs);
    } else if (written < 0 && errno == EINTR) {
      continue;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace joystick_udp
