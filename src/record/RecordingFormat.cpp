#include "record/RecordingFormat.h"

#include <algorithm>
#include <cstring>

#include "frame/ChannelFrame.h"
#include "frame/ChannelNames.h"
#include "wire/FrameCodec.h"

namespace joystick_udp {

namespace {

constexpr std::string_view kTimeColumn = "time_ms";
// The separators a header row may use: what a program writes, what a spreadsheet saves in a
// locale whose decimal point is a comma, and a table's.
constexpr char kSeparators[] = {',', ';', '\t'};
// The longest time a frame may have: beyond 31 years, and within what nanoseconds hold.
constexpr std::int64_t kLongestMilliseconds = 999'999'999'999;

bool blank(char c) { return c == ' ' || c == '\t'; }

// A field as a line holds it: its text, trimmed of blanks (not of the separator, when that is a
// tab), and of the double quotes around it, whose text may hold the separator (the usual CSV
// rule; a quote inside, doubled, stays as it is, and no number holds one).
struct Fields {
  std::string_view line;
  char separator;
  std::size_t at = 0;  // where the next field starts; npos after the last

  bool more() const { return at != std::string_view::npos; }

  std::string_view next() {
    std::size_t from = at;
    while (from < line.size() && blank(line[from]) && line[from] != separator) {
      ++from;
    }
    std::size_t end = from;
    bool quoted = false;
    if (from < line.size() && line[from] == '"') {
      quoted = true;
      end = from + 1;
      while (end < line.size() &&
             (line[end] != '"' || (end + 1 < line.size() && line[end + 1] == '"'))) {
        end += line[end] == '"' ? 2 : 1;
      }
    }
    const std::size_t stop = line.find(separator, std::min(end, line.size()));
    std::string_view field =
        line.substr(from, stop == std::string_view::npos ? std::string_view::npos : stop - from);
    at = stop == std::string_view::npos ? std::string_view::npos : stop + 1;
    while (!field.empty() && blank(field.back()) && field.back() != separator) {
      field.remove_suffix(1);
    }
    if (quoted && field.size() >= 2 && field.back() == '"') {
      field = field.substr(1, field.size() - 2);
    }
    return field;
  }
};

// The fields of a line that count: the empty ones at its end are a spreadsheet's columns that
// hold nothing.
std::size_t fieldCount(std::string_view line, char separator) {
  Fields fields{line, separator};
  std::size_t count = 0;
  std::size_t counted = 0;
  while (fields.more()) {
    ++count;
    if (!fields.next().empty()) {
      counted = count;
    }
  }
  return counted;
}

bool sameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    const char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
    if (x != b[i]) {
      return false;
    }
  }
  return true;
}

// Text from a file as an error line may show it: printable ASCII, at most a few dozen bytes, so
// that no control of the terminal's reaches it.
std::string shown(std::string_view text) {
  constexpr std::size_t kLongest = 32;
  std::string safe;
  for (const char c : text.substr(0, kLongest)) {
    safe += c >= ' ' && c <= '~' ? c : '?';
  }
  return text.size() > kLongest ? safe + "..." : safe;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Milliseconds, with a fraction after a point or a comma, as nanoseconds; false with what is
// wrong.
bool readTime(std::string_view text, std::int64_t& nanoseconds, std::string& wrong) {
  std::size_t i = 0;
  while (i + 1 < text.size() && text[i] == '0' && isDigit(text[i + 1])) {
    ++i;  // leading zeros change nothing
  }
  const std::size_t first = i;
  std::int64_t whole = 0;
  for (; i < text.size() && isDigit(text[i]); ++i) {
    whole = i - first < 13 ? whole * 10 + (text[i] - '0') : kLongestMilliseconds + 1;
  }
  std::int64_t fraction = 0;
  const bool digits = i > 0;
  if (digits && i < text.size() && (text[i] == '.' || text[i] == ',')) {
    std::int64_t scale = 100000;  // the first decimal is a tenth of a millisecond
    for (++i; i < text.size() && isDigit(text[i]); ++i) {
      fraction += (text[i] - '0') * scale;
      scale /= 10;
    }
  }
  if (digits && i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    wrong = "time " + shown(text) + " is in exponent form: write it in plain digits";
    return false;
  }
  if (!digits || i != text.size()) {
    wrong = "time is not a number of milliseconds: " + shown(text);
    return false;
  }
  if (whole > kLongestMilliseconds) {
    wrong = "time " + shown(text) + " is beyond the longest recording, " +
            std::to_string(kLongestMilliseconds) + " ms";
    return false;
  }
  nanoseconds = whole * 1000000 + fraction;
  return true;
}

}  // namespace

std::string recordingHeader(int channels) {
  std::string header = "# joystick-udp recording: " + std::to_string(channels) +
                       " channels a frame, its time in milliseconds from the start\n" +
                       std::string(kTimeColumn);
  for (int channel = 0; channel < channels; ++channel) {
    header += "," + channelName(channel);
  }
  return header + "\n";
}

namespace {

// The four digits of each value a channel may hold, 1000 to 2000, side by side: a frame's line
// is written for every frame on the path that sends them, and a value is most of it.
struct ValueDigits {
  constexpr ValueDigits() : digits() {
    for (int value = kChannelMin; value <= kChannelMax; ++value) {
      char* const at = digits + 4 * (value - kChannelMin);
      at[0] = static_cast<char>('0' + value / 1000);
      at[1] = static_cast<char>('0' + value / 100 % 10);
      at[2] = static_cast<char>('0' + value / 10 % 10);
      at[3] = static_cast<char>('0' + value % 10);
    }
  }
  char digits[4 * (kChannelMax - kChannelMin + 1)];
};
constexpr ValueDigits kValueDigits{};

}  // namespace

std::size_t frameLine(std::int64_t microseconds, const std::uint16_t* channels, int count,
                      char* out) {
  // Written by hand: it runs for every frame, on the path that sends them.
  char* at = out;
  const auto number = [&at](std::uint64_t value, int digits) {
    char reversed[20];
    int length = 0;
    do {
      reversed[length++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value != 0 || length < digits);
    while (length > 0) {
      *at++ = reversed[--length];
    }
  };
  const auto time = static_cast<std::uint64_t>(std::max<std::int64_t>(microseconds, 0));
  number(time / 1000, 1);
  *at++ = '.';
  number(time % 1000, 3);
  for (int channel = 0; channel < count; ++channel) {
    *at++ = ',';
    const std::uint16_t value = channels[channel];
    if (value >= kChannelMin && value <= kChannelMax) {
      std::memcpy(at, kValueDigits.digits + 4 * (value - kChannelMin), 4);
      at += 4;
    } else {
      number(value, 1);
    }
  }
  *at++ = '\n';
  return static_cast<std::size_t>(at - out);
}

bool isCommentOrBlank(std::string_view line) {
  const std::size_t first = line.find_first_not_of(" \t");
  if (first == std::string_view::npos || line[first] == '#') {
    return true;
  }
  return line.find_first_not_of(" \t,;\"") == std::string_view::npos;
}

RecordingLayout headerLayout(std::string_view line) {
  for (const char separator : kSeparators) {
    const int channels = static_cast<int>(fieldCount(line, separator)) - 1;
    if (std::find(kChannelCounts.begin(), kChannelCounts.end(), channels) == kChannelCounts.end()) {
      continue;
    }
    Fields fields{line, separator};
    bool named = sameLetters(fields.next(), kTimeColumn);
    for (int channel = 0; channel < channels && named; ++channel) {
      named = sameLetters(fields.next(), channelName(channel));
    }
    if (named) {
      return {separator, channels};
    }
  }
  return {};
}

bool readFrameLine(std::string_view line, const RecordingLayout& layout, std::int64_t& nanoseconds,
                   std::uint16_t* values, std::string& wrong) {
  const std::size_t fields = fieldCount(line, layout.separator);
  if (fields != static_cast<std::size_t>(layout.channels) + 1) {
    wrong = std::to_string(fields == 0 ? 0 : fields - 1) + " values, the header says " +
            std::to_string(layout.channels);
    return false;
  }
  Fields field{line, layout.separator};
  const std::string_view time = field.next();
  if (!readTime(time, nanoseconds, wrong)) {
    return false;
  }
  for (int channel = 0; channel < layout.channels; ++channel) {
    const std::string_view text = field.next();
    // Made only for a fault: a frame's line is read on the path that sends it.
    const auto name = [channel] {
      return "channel " + std::to_string(channel) + " (" + channelName(channel) + ")";
    };
    std::size_t i = 0;
    while (i + 1 < text.size() && text[i] == '0') {
      ++i;  // leading zeros change nothing
    }
    const std::size_t first = i;
    long value = 0;
    for (; i < text.size() && isDigit(text[i]); ++i) {
      value = i - first < 6 ? value * 10 + (text[i] - '0') : value;
    }
    if (text.empty() || i != text.size()) {
      wrong = name() + " is not a whole number: " + shown(text);
      return false;
    }
    if (i - first > 6 || value < kChannelMin || value > kChannelMax) {
      wrong = name() + " is " + shown(text) + ", outside 1000..2000";
      return false;
    }
    values[channel] = static_cast<std::uint16_t>(value);
  }
  return true;
}

}  // namespace joystick_udp
