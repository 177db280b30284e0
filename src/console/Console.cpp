#include "console/Console.h"

#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>

#include "console/ConsolePlatform.h"
#include "console/LineQueues.h"

namespace {
// Room for every line the program prints, except those that repeat long command-line text.
constexpr std::size_t kShortLine = 512;
// How long the end of the program waits for lines still on their way.
constexpr std::chrono::seconds kLastLines{1};

// Made on the first line and never destroyed: the writing threads may still use it while the
// process ends.
LineQueues& queues() {
  static LineQueues* const lines = new LineQueues(writeWaiting);
  return *lines;
}

// Set once, by openLog(), before lines from other threads can come.
std::atomic<bool> logging{false};
// While a WholeAnswer lives: how long a line waits for room in its queue.
std::atomic<int> answers{0};
constexpr std::chrono::milliseconds kAnswerPatience{1000};

void deliver(ConsoleStream stream, const char* line, std::size_t size) {
  switch (routeOf(stream)) {
    case LineRoute::Now:
      // Lines still queued from before a redirection go first.
      if (queues().empty(stream)) {
        writeNow(stream, line, size);
      } else {
        queues().push(stream, line, size,
                      answers > 0 ? kAnswerPatience : std::chrono::milliseconds(0));
      }
      break;
    case LineRoute::Queued:
      // Dropped when the queue is full, but for a whole answer, which waits a while for room.
      queues().push(stream, line, size,
                    answers > 0 ? kAnswerPatience : std::chrono::milliseconds(0));
      break;
    case LineRoute::Nowhere:
      break;
  }
}
}  // namespace

void prepareConsole() { preparePlatformConsole(); }

WholeAnswer::WholeAnswer() { ++answers; }

WholeAnswer::~WholeAnswer() { --answers; }

bool openLog(const char* path, std::string& why) {
  if (!openLogFile(path, why)) {
    return false;
  }
  logging = true;
  return true;
}

void finishConsole() { queues().waitUntilEmpty(kLastLines); }

void printLine(ConsoleStream stream, const char* format, ...) {
  const std::size_t endSize = std::strlen(kLineEnd);
  char shortLine[kShortLine];
  std::va_list arguments;
  va_start(arguments, format);
  std::va_list again;
  va_copy(again, arguments);
  const int length = std::vsnprintf(shortLine, sizeof shortLine, format, arguments);
  va_end(arguments);
  if (length < 0) {
    va_end(again);
    return;
  }
  const auto size = static_cast<std::size_t>(length);
  char* line = shortLine;
  std::unique_ptr<char[]> longLine;
  if (size + endSize >= sizeof shortLine) {
    longLine = std::make_unique<char[]>(size + endSize + 1);
    std::vsnprintf(longLine.get(), size + 1, format, again);
    line = longLine.get();
  }
  va_end(again);
  std::memcpy(line + size, kLineEnd, endSize);
  deliver(stream, line, size + endSize);
  if (logging) {
    char time[kLogTimeSize + 1];
    logTime(time);
    char shortEntry[kLogTimeSize + kShortLine];
    std::unique_ptr<char[]> longEntry;
    char* entry = shortEntry;
    if (kLogTimeSize + size + endSize > sizeof shortEntry) {
      longEntry = std::make_unique<char[]>(kLogTimeSize + size + endSize);
      entry = longEntry.get();
    }
    std::memcpy(entry, time, kLogTimeSize);
    std::memcpy(entry + kLogTimeSize, line, size + endSize);
    appendToLog(entry, kLogTimeSize + size + endSize);
  }
}

void printParagraph(ConsoleStream stream, const char* text) {
  constexpr std::size_t kWidth = 80;
  const char* line = text;
  while (*line != '\0') {
    const char* end = line;
    const char* lastBreak = nullptr;
    for (; *end != '\0' && static_cast<std::size_t>(end - line) <= kWidth; ++end) {
      if (*end == ' ') {
        lastBreak = end;
      }
    }
    if (*end != '\0' && lastBreak != nullptr) {
      end = lastBreak;
    }
    printLine(stream, "%.*s", static_cast<int>(end - line), line);
    line = *end == ' ' ? end + 1 : end;
  }
}
