#pragma once

#include <cstddef>

// The program's console lines. A line goes out whole in one write, at once, or not at all: one
// that the console cannot take without waiting (a full pipe, a stopped terminal, a console
// window in which text is being selected) is dropped, and a reader that went away costs the
// line, never the process. The datagram stream never waits for the console.

enum class ConsoleStream { Output, Error };

// What ends each line on this system: "\n", or "\r\n" on Windows.
extern const char* const kLineEnd;

// Readies the process's console streams; called once, before the first line.
void prepareConsole();

// Formats one line as printf does and adds the newline. Allocates only for a line longer than
// a few hundred bytes, which only text from the command line can make.
void printLine(ConsoleStream stream, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;

// Gives lines still on their way (where a system writes them from a thread of their own) a
// moment to reach the console before the process ends.
void finishConsole();
