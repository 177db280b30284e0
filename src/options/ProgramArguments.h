#pragma once

#include <functional>
#include <string>
#include <vector>

namespace joystick_udp {

// The program's arguments as UTF-8 text, argument 0 first, one small file per system: on Linux
// as they came, on Windows read again from the wide command line, as the narrow one is in the
// console's code page.
std::vector<std::string> programArguments(int argc, char* argv[]);

// Calls run with the program's arguments as UTF-8 (programArguments()), in the form main() has
// them, and returns its status: the monitor's and the guard's main().
int runWithProgramArguments(int argc, char* argv[],
                            const std::function<int(int argc, char* argv[])>& run);

// The arguments after argument 0 but every one that is the option (--install-service), for a
// start of this program again with the rest of a command line already found good.
std::vector<std::string> argumentsWithout(int argc, char* argv[], const char* option);

// The program as its usage and help lines name it, from argument 0: on Linux as it was typed; on
// Windows its file name alone, as a start from Explorer, PowerShell or a service gives the whole
// path. A null argument 0 gives fallback.
const char* programName(const char* argument0, const char* fallback);

// This program's own file, as a full path in UTF-8 (for a command line that starts it again).
std::string programPath();

// The path whole, from this folder, for a start of the program in another (UTF-8).
std::string wholePath(const char* path);

// The arguments as one command line that this system's reading of a command line gives back
// exactly: on Windows each quoted by the rules of CommandLineToArgvW (backslashes doubled before
// a quote), on Linux as a shell's words.
std::string commandLineOf(const std::vector<std::string>& arguments);

}  // namespace joystick_udp
