#include "monitor/Terminal.h"

#include <algorithm>

std::string Terminal::inPlace(const std::string& lines) {
  std::string frame = "\x1b[H";
  for (std::size_t start = 0; start < lines.size();) {
    const std::size_t end = std::min(lines.find('\n', start), lines.size());
    frame.append(lines, start, end - start);
    frame += "\x1b[K";
    start = end + 1;
    if (start < lines.size()) {
      frame += '\n';
    }
  }
  frame += "\x1b[J";
  return frame;
}
