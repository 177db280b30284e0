#include "monitor/Terminal.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace {
constexpr const char kEnter[] = "\x1b[?1049h\x1b[?25l";
constexpr const char kLeave[] = "\x1b[?25h\x1b[?1049l";
constexpr int kLeaveWaitMs = 50;

}  // namespace

bool writeOut(const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = write(STDOUT_FILENO, data, size);
    if (written < 0) {
      return false;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

Terminal::Terminal() { enter(); }

Terminal::~Terminal() { leave(); }

void Terminal::enter() {
  writeOut(kEnter, sizeof kEnter - 1);
  entered_ = true;
}

void Terminal::leave() {
  if (!entered_) {
    return;
  }
  entered_ = false;
  for (int tries = 0; tries < 3; ++tries) {
    pollfd ready{STDOUT_FILENO, POLLOUT, 0};
    const int result = poll(&ready, 1, kLeaveWaitMs);
    if (result == 1) {
      writeOut(kLeave, sizeof kLeave - 1);
      return;
    }
    if (result == 0 || errno != EINTR) {
      return;  // nothing takes output: the terminal is not ours to wait for
    }
  }
}

bool Terminal::show(const std::string& lines) {
  // Home, then each line cleared to its end, then whatever lies below cleared.
  std::string frame = "\x1b[H";
  for (std::size_t start = 0; start < lines.size();) {
    const std::size_t end = std::min(lines.find('\n', start), lines.size());
    frame.append(lines, start, end - start);
    frame += "\x1b[K";
    start = end + 1;
    if (start < lines.size()) {
      frame += '\n';  // none after the last line, which would scroll a screen of its size
    }
  }
  frame += "\x1b[J";
  return writeOut(frame.data(), frame.size());
}

bool Terminal::size(int& columns, int& rows) {
  winsize window{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &window) != 0 || window.ws_col == 0) {
    return false;
  }
  columns = window.ws_col;
  rows = window.ws_row;
  return true;
}
