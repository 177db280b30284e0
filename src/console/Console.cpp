#include "console/Console.h"

#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

#include "console/ConsolePlatform.h"
#include "console/LineQueues.h"

namespace joystick_udp {

namespace {
// Room for every line the program prints, except those that repeat long command-line text.
constexpr std::size_t kShortLine = 512;
// How long the end of the program waits for lines still on their way.
constexpr std::chrono::seconds kLastLines{1};

// A line that went to a sink only in part leaves the sink's last line cut; the next line starts
// on a line of its own. The log's lines that it could not take are counted, and said in it once
// it takes lines again.
struct SinkState {
  std::atomic<bool> cut{false};
  std::atomic<std::uint64_t> dropped{0};
};
SinkState sinks[3];
SinkState& stateOf(LineSink sink) { return sinks[static_cast<std::size_t>(sink)]; }

void noteWritten(LineSink sink, Written written) {
  SinkState& state = stateOf(sink);
  if (written != Written::Whole && sink == LineSink::Log) {
    ++state.dropped;
  }
  if (written == Written::Part) {
    state.cut = true;
  }
}

// A writing thread's write, which says how it went.
void writeQueued(LineSink sink, const char* data, std::size_t size) {
  noteWritten(sink, writeWaiting(sink, data, size));
}

// Made on the first line and never destroyed: the writing threads may still use it while the
// process ends.
LineQueues& queues() {
  static LineQueues* const lines = new LineQueues(writeQueued);
  return *lines;
}

// Set once, by openLog(), before lines from other threads can come.
std::atomic<bool> logging{false};
// Set once, by leaveConsole(): standard output and error are no more.
std::atomic<bool> consoleLeft{false};
// While a WholeAnswer lives: how long a line waits for room in its queue.
std::atomic<int> answers{0};
constexpr std::chrono::milliseconds kAnswerPatience{1000};

// Text made of parts, in a buffer of the stack's unless it is long, which only command-line text
// makes.
class Text {
 public:
  explicit Text(std::size_t size) : data_(size <= sizeof short_ ? short_ : nullptr) {
    if (data_ == nullptr) {
      long_ = std::make_unique<char[]>(size);
      data_ = long_.get();
    }
  }
  void add(const char* part, std::size_t size) {
    std::memcpy(data_ + size_, part, size);
    size_ += size;
  }
  const char* data() const { return data_; }
  std::size_t size() const { return size_; }

 private:
  char short_[2 * kShortLine];
  std::unique_ptr<char[]> long_;
  char* data_;
  std::size_t size_ = 0;
};

// One line to a sink, whole or not at all, with what must come first: the end of a line cut
// short there, and in the log the count of the lines it could not take, with the line's time.
void deliver(LineSink sink, const char* line, std::size_t size, const char* time = nullptr) {
  if (sink != LineSink::Log && consoleLeft) {
    return;  // its handles are not to be looked at again
  }
  const LineRoute route = routeOf(sink);
  if (route == LineRoute::Nowhere) {
    return;
  }
  SinkState& state = stateOf(sink);
  const bool cut = state.cut.exchange(false);
  const std::uint64_t dropped = sink == LineSink::Log ? state.dropped.load() : 0;
  char notice[128] = "";
  if (dropped > 0) {
    std::snprintf(notice, sizeof notice,
                  "%sLines left out of this log, which could not take them: %llu%s", time,
                  static_cast<unsigned long long>(dropped), kLineEnd);
  }
  const std::size_t endSize = cut ? std::strlen(kLineEnd) : 0;
  const std::size_t noticeSize = std::strlen(notice);
  Text text(endSize + noticeSize + size);
  text.add(kLineEnd, endSize);
  text.add(notice, noticeSize);
  text.add(line, size);
  Written written = Written::None;
  // Lines still queued from before a redirection go first; a whole answer waits a while for
  // room in a full queue, any other line is dropped.
  if (route == LineRoute::Now && queues().empty(sink)) {
    written = writeNow(sink, text.data(), text.size());
  } else if (queues().push(sink, text.data(), text.size(),
                           answers > 0 ? kAnswerPatience : std::chrono::milliseconds(0))) {
    written = Written::Whole;  // the writing thread says how it went
  }
  if (written == Written::Whole) {
    state.dropped -= dropped;
  } else if (written == Written::None && cut) {
    state.cut = true;  // still cut
  }
  noteWritten(sink, written);
}

LineSink sinkOf(ConsoleStream stream) {
  return stream == ConsoleStream::Output ? LineSink::Output : LineSink::Error;
}
}  // namespace

void prepareConsole() { preparePlatformConsole(); }

WholeAnswer::WholeAnswer() { ++answers; }

WholeAnswer::~WholeAnswer() { --answers; }

bool openLog(const char* path, const char* program, std::string& why) {
  char time[kLogTimeSize + 1];
  logTime(time);
  char first[kShortLine];
  const int size = std::snprintf(first, sizeof first, "%sStarted %s %s%s", time, program,
                                 JOYSTICK_UDP_VERSION, kLineEnd);
  if (size <= 0 || !openLogFile(path, first, static_cast<std::size_t>(size), why)) {
    return false;
  }
  logging = true;
  return true;
}

bool canOpenLog(const char* path, std::string& why) { return canOpenLogFile(path, why); }

void finishConsole() { queues().waitUntilEmpty(kLastLines); }

void leaveConsole() {
  consoleLeft = true;
  queues().close(LineSink::Output);
  queues().close(LineSink::Error);
  detachConsole();
}

void sayLine(ConsoleStream stream, const char* format, ...) {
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
  // A line is delivered by its length, never read as a C string.
  std::memcpy(line + size, kLineEnd, endSize);  // NOLINT(bugprone-not-null-terminated-result)
  deliver(sinkOf(stream), line, size + endSize);
  if (logging) {
    char time[kLogTimeSize + 1];
    logTime(time);
    Text entry(kLogTimeSize + size + endSize);
    entry.add(time, kLogTimeSize);
    entry.add(line, size + endSize);
    deliver(LineSink::Log, entry.data(), entry.size(), time);
  }
}

void sayParagraph(ConsoleStream stream, const char* text) {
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
    sayLine(stream, "%.*s", static_cast<int>(end - line), line);
    line = *end == ' ' ? end + 1 : end;
  }
}

}  // namespace joystick_udp
