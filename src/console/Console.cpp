#include "console/Console.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>

#include "console/ConsolePlatform.h"

namespace {
// Room for every line the program prints, except those that repeat long command-line text.
constexpr std::size_t kShortLine = 512;
}  // namespace

void prepareConsole() { preparePlatformConsole(); }

void finishConsole() { finishPlatformConsole(); }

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
  writeLine(stream, line, size + endSize);
}
