#pragma once

#include <string>
#include <vector>

namespace joystick_udp {

// A command line read back as this system reads one, one small file per system: on Windows by
// CommandLineToArgvW, on Linux by the shell; the words after the program.
std::vector<std::string> readBack(const std::string& commandLine);

// What this system's usage lines name a program started by this path as: on Windows the file
// name alone, on Linux the path as typed.
std::string nameOfStartedAs(const std::string& path, const std::string& fileName);

}  // namespace joystick_udp
