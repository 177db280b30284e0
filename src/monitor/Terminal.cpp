#include "monitor/Terminal.h"

#include <algorithm>
#include <string>

namespace joystick_udp {

std::string Terminal::inPlace(const std::string& lines, int rows) {
  // Each row begins with a return to the first column as well as a newline: what a newline alone
  // does to the column depends on the terminal's settings (a Windows console with
  // DISABLE_NEWLINE_AUTO_RETURN, a Unix one without onlcr, returns to no first column). A row is
  // cleared before it is written, as a clear after a row that fills the width would take its last
  // character with it.
  std::string frame = "\x1b[H";
  int row = 0;
  for (std::size_t start = 0; start < lines.size(); ++row) {
    const std::size_t end = std::min(lines.find('\n', start), lines.size());
    frame += row > 0 ? "\r\n\x1b[K" : "\x1b[K";
    frame.append(lines, start, end - start);
    start = end + 1;
  }
  if (row < rows) {
    frame += "\r\n\x1b[J";  // what lies below; a newline on the last row would scroll
  }
  return frame;
}

}  // namespace joystick_udp
