#pragma once

#include <cstddef>
#include <string>

// Writes everything to standard output, waiting for room as long as it takes, unless a signal
// interrupts the wait; false then (or on an error).
bool writeOut(const char* data, std::size_t size);

// Owns the terminal while the monitor draws on it: the alternate screen with the cursor hidden
// from enter() to leave(), which the destructor calls, so the shell's screen returns as it was.
// Writes go straight to standard output and give up when a signal interrupts them, so a stop
// request is never held up by a terminal that does not take output.
class Terminal {
 public:
  Terminal();
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  void enter();
  // Also when output is blocked: it waits a moment for room, then gives up.
  void leave();

  // Redraws the screen in place with these lines; false when a signal cut the write short.
  bool show(const std::string& lines);

  // The terminal's size now; false when it cannot be asked.
  static bool size(int& columns, int& rows);

 private:
  bool entered_ = false;
};
