/*
 * Builds and prints the answers to --help and --version on standard output.
 */
#include "options/Help.h"

#include <string>

#include "console/Console.h"

namespace joystick_udp {

int sayHelp(const HelpText& help, const char* program, const char* stops) {
  const WholeAnswer whole;
  sayLine(ConsoleStream::Output, "Usage: %s %s", program, help.usage);
  for (std::size_t i = 0; i < help.lineCount; ++i) {
    // Passed as an argument, not as the format, so that a percent sign in the text prints as it
    // is.
    sayLine(ConsoleStream::Output, "%s", help.lines[i]);
  }
  sayLine(ConsoleStream::Output, "%s", "");
  std::string ending = help.ending;
  const std::size_t mark = ending.find("%s");
  // Only the first mark is replaced; an ending without one stays as it is.
  if (mark != std::string::npos) {
    ending.replace(mark, 2, stops);
  }
  sayParagraph(ConsoleStream::Output, ending.c_str());
  sayLine(ConsoleStream::Output, "%s", "");
  sayLine(ConsoleStream::Output, "%s", JOYSTICK_UDP_README);
  return 0;
}

int sayVersion(const char* name) {
  sayLine(ConsoleStream::Output, "%s %s", name, JOYSTICK_UDP_VERSION);
  return 0;
}

}  // namespace joystick_udp
