#pragma once

#include <cstddef>
#include <string>

#include "console/Console.h"

// How this system writes a console line, in one small file per system.

void preparePlatformConsole();

// How a stream's lines reach it now; asked for each line, as a stream may be redirected.
enum class LineRoute {
  Now,     // written at once: the write never waits (a file), or it is checked first (a pipe)
  Queued,  // through the stream's writing thread, as the write may wait (a terminal, a socket)
  Nowhere  // the stream is closed
};
LineRoute routeOf(ConsoleStream stream);

// Writes size bytes (one whole line) to a stream routed Now in one go, or drops them when that
// could not be done without waiting.
void writeNow(ConsoleStream stream, const char* data, std::size_t size);

// Writes the whole line, waiting as long as that takes; only a stream's writing thread calls it.
void writeWaiting(ConsoleStream stream, const char* data, std::size_t size);

// Readies a stream's writing thread, at its start: it takes no signal of the program's (the
// stops are another thread's to take).
void prepareWritingThread();

// The log's file: opened to append (made if it is not there), a whole line appended in one
// write, and the local time of now as "YYYY-MM-DD HH:MM:SS.mmm " in 24 bytes and a zero.
bool openLogFile(const char* path, std::string& why);
void appendToLog(const char* data, std::size_t size);
inline constexpr std::size_t kLogTimeSize = 24;
void logTime(char (&text)[kLogTimeSize + 1]);
