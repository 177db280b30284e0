#pragma once

#include <cstddef>

namespace joystick_udp {

// Gamepad mappings from a file of the gamecontrollerdb.txt form: one mapping a line, for the
// system its "platform:" field names; SDL takes only the lines for its own.

// The lines of text that hold a mapping for this platform (SDL's name for the system), as SDL
// would take them.
std::size_t mappingsFor(const char* text, std::size_t size, const char* platform);

// Loads the file's mappings into SDL, which must be running. false after printing why not: the
// file and the reason in words (it cannot be opened or read, it is a directory, it holds no
// mapping for this system, or SDL refused it).
bool loadGamepadMappings(const char* path);

}  // namespace joystick_udp
