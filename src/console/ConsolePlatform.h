#pragma once

#include <cstddef>
#include <string>

#include "console/Console.h"
#include "console/LineQueues.h"

namespace joystick_udp {

// How this system writes a line to a sink (the console's streams, --log's file), in one small
// file per system.

void preparePlatformConsole();

// Detaches the process from its console and forgets its standard handles (leaveConsole()).
void detachConsole();

// How a sink's lines reach it now; asked for each line, as a stream may be redirected.
enum class LineRoute {
  Now,     // written at once: the write never waits (a file), or it is checked first (a pipe)
  Queued,  // through the sink's writing thread, as the write may wait (a terminal, a socket)
  Nowhere  // the stream is closed, or there is no log
};
LineRoute routeOf(LineSink sink);

// How much of a line a write put in its sink: all of it, none (it is dropped), or the first part
// of it (a full disk), which leaves a cut line there that the next line must not run on from.
enum class Written { Whole, None, Part };

// Writes size bytes (one whole line) to a sink routed Now in one go, or drops them when that
// could not be done without waiting.
Written writeNow(LineSink sink, const char* data, std::size_t size);

// Writes the whole line, waiting as long as that takes; only a sink's writing thread calls it.
Written writeWaiting(LineSink sink, const char* data, std::size_t size);

// Readies a sink's writing thread, at its start: it takes no signal of the program's (the stops
// are another thread's to take).
void prepareWritingThread();

// The log's file: opened to append (made if it is not there) without waiting for anything (a
// FIFO that nothing reads is refused), and its first line written to it at once, which tells
// whether it can be written at all; false with why not, in words. Then the local time of now as
// "YYYY-MM-DD HH:MM:SS.mmm " in 24 bytes and a zero, which starts each of its lines.
bool openLogFile(const char* path, const char* firstLine, std::size_t size, std::string& why);
// Whether the log's file could be opened so now (it is made where it is not), without writing to
// it; false with why not, in the same words.
bool canOpenLogFile(const char* path, std::string& why);
inline constexpr std::size_t kLogTimeSize = 24;
void logTime(char (&text)[kLogTimeSize + 1]);

}  // namespace joystick_udp
