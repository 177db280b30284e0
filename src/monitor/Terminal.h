#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "monitor/Output.h"

namespace joystick_udp {

// Owns the terminal while the monitor draws on it, one file per system. On Linux: the alternate
// screen with the cursor hidden, through the monitor's output, from enter() to leave(), which the
// destructor calls, so the shell's screen returns as it was; a terminal that takes nothing never
// holds up a stop request. On Windows: a console screen buffer of its own in virtual-terminal
// mode, made the active one from enter() to leave(), so the console's own buffer, its mode and
// its cursor are never touched, and giving it back needs no write.
class Terminal {
 public:
  // Whether standard output can take a screen; why not in reason, for Unable.
  enum class Screen { Yes, NotATerminal, Unable };
  static Screen available(std::string& reason);

  // Enters at once; output and requests must outlive the terminal.
  Terminal(Output& output, Requests& requests);
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  void enter();
  // Also while output is stuck: on Linux a terminal stopped with Ctrl+S is started again, then
  // it waits a moment for room, and gives up.
  void leave();

  // Redraws the screen in place with these lines, on a terminal of so many rows; false when a
  // stop request cut it short.
  bool show(const std::string& lines, int rows);

  // The terminal's size now; false when it cannot be asked.
  bool size(int& columns, int& rows) const;

  // The control sequences that redraw a screen of these lines in place on a terminal of so many
  // rows: each line at the start of its row, which is cleared first, and the rows below cleared.
  // Every newline comes with a return to the first column, so the screen looks the same whatever
  // a newline alone does on the terminal, and none follows the terminal's last row, so it never
  // scrolls.
  static std::string inPlace(const std::string& lines, int rows);

 private:
  Output& output_;
  Requests& requests_;
  bool entered_ = false;
};

}  // namespace joystick_udp
