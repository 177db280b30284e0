#include "monitor/Terminal.h"

#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace joystick_udp {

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

Terminal::Terminal(Output& output, Requests& requests) : output_(output), requests_(requests) {
  enter();
}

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

bool Terminal::show(const std::string& lines, int rows) {
  const std::string frame = inPlace(lines, rows);
  return output_.write(frame.data(), frame.size());
}

bool Terminal::size(int& columns, int& rows) const {
  winsize window{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &window) != 0 || window.ws_col == 0) {
    return false;
  }
  columns = window.ws_col;
  rows = window.ws_row;
  return true;
}

Terminal::Screen Terminal::available(std::string& reason) {
  if (isatty(STDOUT_FILENO) == 0) {
    return Screen::NotATerminal;
  }
  // An unset or empty TERM, and "dumb", have none of the controls a screen needs.
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0' || std::strcmp(term, "dumb") == 0) {
    reason = std::string("TERM=") + (term != nullptr ? term : "");
    return Screen::Unable;
  }
  return Screen::Yes;
}

}  // namespace joystick_udp
