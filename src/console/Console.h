#pragma once

#include <cstddef>
#include <string>

namespace joystick_udp {

// The program's console lines. A line goes out whole in one write or not at all, and printing
// never makes the program wait: a line for a pipe that has no room for it is dropped, and a line
// for a console whose write may wait (a terminal nobody reads or one stopped with Ctrl+S, a
// console window in which text is being selected, a socket) is queued for a thread of that
// stream's, as far as a short queue holds, and dropped beyond. A reader that went away costs the
// line, never the process. The datagram stream never waits for the console.

enum class ConsoleStream { Output, Error };

// What ends each line on this system: "\n", or "\r\n" on Windows.
extern const char* const kLineEnd;

// Readies the process's console streams; called once, before the first line.
void prepareConsole();

// Formats one line as printf does and adds the newline. Allocates only for a line longer than
// a few hundred bytes, which only text from the command line can make.
void sayLine(ConsoleStream stream, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;

// While one lives, what is printed is a whole answer that the stream never waits for (--help,
// --list): a line that finds its stream's queue full waits for room, a second at most, rather
// than being dropped. Make one on the program's thread before such an answer.
class WholeAnswer {
 public:
  WholeAnswer();
  ~WholeAnswer();
  WholeAnswer(const WholeAnswer&) = delete;
  WholeAnswer& operator=(const WholeAnswer&) = delete;
};

// Prints each of the lines as it stands, for a block of help text.
template <std::size_t kCount>
void sayLines(ConsoleStream stream, const char* const (&lines)[kCount]) {
  for (const char* line : lines) {
    sayLine(stream, "%s", line);
  }
}

// With --log: from now on every line printed goes also to the file at path (UTF-8), appended,
// with its local time first ("2027-01-01 07:58:00.123 "), by the console's rules: whole or not at
// all, never waiting (a FIFO whose reader stopped, a full disk), a line cut short by a full disk
// never run into by the next, and the lines it could not take counted and said in it once it
// takes lines again; where the program has no console (a service, a program started without
// one), only there. Its first line is "Started <program> <version>", written at once: false with
// why the file cannot be written (a FIFO that no program reads, a full disk, /dev/full); once
// only.
bool openLog(const char* path, const char* program, std::string& why);
// Whether openLog() could open the file now (for a start later that will), without writing to it;
// false with why not.
bool canOpenLog(const char* path, std::string& why);

// Leaves the console (Windows: FreeConsole, after which its window closes once no program is left
// in it): from then on no line goes to standard output or error, nor is their handle used again,
// for the system may give its number to a handle the program makes later (a socket); the lines go
// to the log alone. Lines still queued for the console are dropped. Called on the program's own
// thread, before it starts any thread that prints.
void leaveConsole();

// Prints the text as lines of at most 80 columns, broken at spaces, for a paragraph of help text
// whose words differ from system to system.
void sayParagraph(ConsoleStream stream, const char* text);

// Gives lines still queued a moment (a second at most) to reach the console before the process
// ends.
void finishConsole();

}  // namespace joystick_udp
