#include "monitor/Terminal.h"

#include <algorithm>
#include <cstdio>

namespace {
constexpr const char* kEnter = "\x1b[?1049h\x1b[?25l";
constexpr const char* kLeave = "\x1b[?25h\x1b[?1049l";
}  // namespace

Terminal::Terminal() {
  std::fputs(kEnter, stdout);
  std::fflush(stdout);
}

Terminal::~Terminal() {
  std::fputs(kLeave, stdout);
  std::fflush(stdout);
}

void Terminal::show(const std::string& lines) {
  // Home, then each line cleared to its end, then whatever lies below cleared.
  std::string frame = "\x1b[H";
  for (std::size_t start = 0; start < lines.size();) {
    const std::size_t end = std::min(lines.find('\n', start), lines.size());
    frame.append(lines, start, end - start);
    frame += "\x1b[K\n";
    start = end + 1;
  }
  frame += "\x1b[J";
  std::fwrite(frame.data(), 1, frame.size(), stdout);
  std::fflush(stdout);
}
