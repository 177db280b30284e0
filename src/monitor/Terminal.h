#pragma once

#include <cstddef>
#include <string>

#include "monitor/Output.h"

// Owns the terminal while the monitor draws on it: the alternate screen with the cursor hidden
// from enter() to leave(), which the destructor calls, so the shell's screen returns as it was.
// Everything goes through the monitor's output, so a terminal that takes nothing never holds up
// a stop request.
class Terminal {
 public:
  // Enters at once; output must outlive the terminal.
  explicit Terminal(Output& output);
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  void enter();
  // Also while output is stuck: a terminal stopped with Ctrl+S is started again, then it waits a
  // moment for room, and gives up.
  void leave();

  // Redraws the screen in place with these lines; false when a stop request cut it short.
  bool show(const std::string& lines);

  // The terminal's size now; false when it cannot be asked.
  static bool size(int& columns, int& rows);

  // Whether a terminal of this TERM (null when unset) can redraw a screen in place: an unset or
  // empty TERM, and "dumb", have none of the needed controls.
  static bool canRedraw(const char* term);

 private:
  Output& output_;
  bool entered_ = false;
};
