#include "monitor/Terminal.h"

#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>

namespace {
constexpr const char kEnter[] = "\x1b[?1049h\x1b[?25l";
// CAN first ends any control sequence that a cut-short redraw left unfinished.
constexpr const char kLeave[] = "\x18\x1b[?25h\x1b[?1049l";
// How long giving the screen back may wait for a terminal to take it.
constexpr std::chrono::milliseconds kLeavePatience(150);

// Restarts output that Ctrl+S stopped, as a background process too (which the terminal would
// otherwise stop for asking). Restarting undoes only a stop of the same kind, so output is
// stopped that way first.
void restartOutput() {
  struct sigaction ignore {};
  struct sigaction previous {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGTTOU, &ignore, &previous);
  tcflow(STDOUT_FILENO, TCOOFF);
  tcflow(STDOUT_FILENO, TCOON);
  sigaction(SIGTTOU, &previous, nullptr);
}
}  // namespace

Terminal::Terminal(Output& output) : output_(output) { enter(); }

Terminal::~Terminal() { leave(); }

void Terminal::enter() {
  output_.write(kEnter, sizeof kEnter - 1);
  entered_ = true;
}

void Terminal::leave() {
  if (!entered_) {
    return;
  }
  entered_ = false;
  restartOutput();
  output_.writeWithin(kLeave, sizeof kLeave - 1, kLeavePatience);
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
  return output_.write(frame.data(), frame.size());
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

bool Terminal::canRedraw(const char* term) {
  return term != nullptr && *term != '\0' && std::strcmp(term, "dumb") != 0;
}
