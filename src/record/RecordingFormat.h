#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace joystick_udp {

// A recording is plain text that a spreadsheet or a short script reads and writes: values with a
// header row, one frame a line, separated by commas as this program writes them, or by
// semicolons or tabs, as a spreadsheet may save them. Lines starting with '#' are comments. The
// first other line is the header, "time_ms" and then one name per channel, "axis0" to "axis7"
// and "button0" to "button15", as many as each frame carries (8, 16 or 24); it says the
// separator. Each line after it is a frame: its time in milliseconds from the start (fractions
// allowed, after a point, or after a comma where that is no separator or the field is quoted),
// then its channel values, whole numbers from 1000 to 2000. Times never go back. A field may be
// quoted, and so hold the separator; leading zeros and empty columns at a line's end change
// nothing. Lines may end in CR LF, or CR alone, and the file may start with a UTF-8 byte-order
// mark, as spreadsheets save them.

// The comment and the header row that start a recording of so many channels, newline ended.
std::string recordingHeader(int channels);

// One frame's line, newline ended, written into out, which holds kFrameLineCapacity bytes; its
// length. The time is in microseconds and shows as milliseconds with three decimals.
inline constexpr std::size_t kFrameLineCapacity = 256;
std::size_t frameLine(std::int64_t microseconds, const std::uint16_t* channels, int count,
                      char* out);

// A comment, or a line with nothing but blanks and separators.
bool isCommentOrBlank(std::string_view line);

// What a header row says of the frames after it: their separator and channel count; channels is
// 0 for a line that is no header.
struct RecordingLayout {
  char separator = ',';
  int channels = 0;
};
RecordingLayout headerLayout(std::string_view line);

// Reads a frame line of that layout: its time in nanoseconds and its values. false with what is
// wrong in words ("17 values, the header says 24", "channel 5 (axis5) is 2150, outside
// 1000..2000", "time is not a number of milliseconds: x").
bool readFrameLine(std::string_view line, const RecordingLayout& layout, std::int64_t& nanoseconds,
                   std::uint16_t* values, std::string& wrong);

}  // namespace joystick_udp
