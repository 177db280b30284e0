#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// A recording is plain text that a spreadsheet or a short script reads and writes: comma-separated
// values with a header row, one frame a line. Lines starting with '#' are comments. The first
// other line is the header, "time_ms" and then one name per channel, "axis0" to "axis7" and
// "button0" to "button15", as many as each frame carries (8, 16 or 24). Each line after it is a
// frame: its time in milliseconds from the start (fractions allowed), then its channel values,
// whole numbers from 1000 to 2000. Times never go back. Lines may end in CR LF, and the file may
// start with a UTF-8 byte-order mark, as a spreadsheet on Windows saves them.

// The comment and the header row that start a recording of so many channels, newline ended.
std::string recordingHeader(int channels);

// One frame's line, newline ended, written into out, which holds kFrameLineCapacity bytes; its
// length. The time is in microseconds and shows as milliseconds with three decimals.
inline constexpr std::size_t kFrameLineCapacity = 256;
std::size_t frameLine(std::int64_t microseconds, const std::uint16_t* channels, int count,
                      char* out);

// A line of a file, without its line end: the fields between commas, each trimmed of blanks and
// of the double quotes a spreadsheet may put around it.
bool isCommentOrBlank(std::string_view line);

// The channel count that a header row names, or 0 for any other line.
int headerChannels(std::string_view line);

// Reads a frame line of so many channels: its time in nanoseconds and its values. false with
// what is wrong in words ("17 values, the header says 24", "channel 5 (axis5) is 2150, outside
// 1000..2000", "time is not a number: x").
bool readFrameLine(std::string_view line, int channels, std::int64_t& nanoseconds,
                   std::uint16_t* values, std::string& wrong);
