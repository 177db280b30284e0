#pragma once

#include <cstddef>

#include "console/Console.h"

// How this system writes a console line, in one small file per system.

void preparePlatformConsole();

// Writes size bytes (one whole line) to the stream in one go, or drops them when that could not
// be done without waiting.
void writeLine(ConsoleStream stream, const char* data, std::size_t size);

void finishPlatformConsole();
