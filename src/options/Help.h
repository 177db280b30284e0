#pragma once

#include <cstddef>

// A program's --help, made from its reference page by scripts/make-reference into the program's
// Help.inc, which defines kHelp.
struct HelpText {
  const char* usage;         // the command line after the program's name
  const char* const* lines;  // what the program does and its options, laid out for 80 columns
  std::size_t lineCount;
  const char* ending;  // a paragraph on how a run ends; "%s" stands for the stops this system has
};

// Prints the usage line with the program's path, the lines, the ending with stops in place of its
// "%s", wrapped, and where more is said.
void printHelp(const HelpText& help, const char* program, const char* stops);
