#pragma once

#include <string>

// Owns the terminal while the monitor draws on it: switches to the alternate screen and hides
// the cursor, and puts both back in the destructor, so the shell's screen returns as it was.
class Terminal {
 public:
  Terminal();
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // Redraws the screen in place with these lines.
  void show(const std::string& lines);
};
