#pragma once

#include <cstddef>

namespace joystick_udp {

// A program's --help, made from its reference page by scripts/make-reference into the program's
// Help.inc, which defines kHelp.
struct HelpText {
  const char* usage;         // the command line after the program's name
  const char* const* lines;  // what the program does and its options, laid out for 80 columns
  std::size_t lineCount;
  const char* ending;  // a paragraph on how a run ends; "%s" stands for the stops this system has
};

// What --help and --version answer, alike for the three programs. sayHelp(): the usage line with
// the program's name, the lines, the ending with stops in place of its "%s", wrapped, and where
// more is said, as one whole answer. sayVersion(): "<name> <version>". Each returns 0, the status.
int sayHelp(const HelpText& help, const char* program, const char* stops);
int sayVersion(const char* name);

}  // namespace joystick_udp
