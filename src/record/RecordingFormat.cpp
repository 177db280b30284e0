#include "record/RecordingFormat.h"

#include <algorithm>
#include <cstring>

#include "frame/ChannelFrame.h"
#include "frame/ChannelNames.h"
#include "wire/FrameCodec.h"

namespace {

constexpr std::string_view kTimeColumn = "time_ms";

std::string_view trimmed(std::string_view field) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!field.empty() && blank(field.front())) {
    field.remove_prefix(1);
  }
  while (!field.empty() && blank(field.back())) {
    field.remove_suffix(1);
  }
  if (field.size() >= 2 && field.front() == '"' && field.back() == '"') {
    field = field.substr(1, field.size() - 2);
  }
  return field;
}

// The next field of line from at, trimmed; at moves past its comma, or to npos after the last.
std::string_view nextField(std::string_view line, std::size_t& at) {
  const std::size_t comma = line.find(',', at);
  const std::string_view field =
      line.substr(at, comma == std::string_view::npos ? std::string_view::npos : comma - at);
  at = comma == std::string_view::npos ? std::string_view::npos : comma + 1;
  return trimmed(field);
}

std::size_t fieldCount(std::string_view line) {
  return static_cast<std::size_t>(std::count(line.begin(), line.end(), ',')) + 1;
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

// Milliseconds, with a fraction, as nanoseconds; false for anything else.
bool readTime(std::string_view text, std::int64_t& nanoseconds) {
  std::size_t i = 0;
  std::int64_t whole = 0;
  for (; i < text.size() && isDigit(text[i]); ++i) {
    if (i >= 12) {
      return false;  // beyond 30 years, and what nanoseconds can hold
    }
    whole = whole * 10 + (text[i] - '0');
  }
  if (i == 0) {
    return false;
  }
  std::int64_t fraction = 0;
  if (i < text.size() && text[i] == '.') {
    std::int64_t scale = 100000;  // the first decimal is a tenth of a millisecond
    for (++i; i < text.size() && isDigit(text[i]); ++i) {
      fraction += (text[i] - '0') * scale;
      scale /= 10;
    }
  }
  nanoseconds = whole * 1000000 + fraction;
  return i == text.size();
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
  const std::string_view start = trimmed(line);
  return start.empty() || start.front() == '#' ||
         start.find_first_not_of(", \t") == std::string_view::npos;
}

int headerChannels(std::string_view line) {
  const std::size_t fields = fieldCount(line);
  const int channels = static_cast<int>(fields) - 1;
  if (std::find(kChannelCounts.begin(), kChannelCounts.end(), channels) == kChannelCounts.end()) {
    return 0;
  }
  std::size_t at = 0;
  if (!sameLetters(nextField(line, at), kTimeColumn)) {
    return 0;
  }
  for (int channel = 0; channel < channels; ++channel) {
    if (!sameLetters(nextField(line, at), channelName(channel))) {
      return 0;
    }
  }
  return channels;
}

bool readFrameLine(std::string_view line, int channels, std::int64_t& nanoseconds,
                   std::uint16_t* values, std::string& wrong) {
  const std::size_t fields = fieldCount(line);
  if (fields != static_cast<std::size_t>(channels) + 1) {
    wrong = std::to_string(fields - 1) + " values, the header says " + std::to_string(channels);
    return false;
  }
  std::size_t at = 0;
  const std::string_view time = nextField(line, at);
  if (!readTime(time, nanoseconds)) {
    wrong = "time is not a number of milliseconds: " + shown(time);
    return false;
  }
  for (int channel = 0; channel < channels; ++channel) {
    const std::string_view text = nextField(line, at);
    // Made only for a fault: a frame's line is read on the path that sends it.
    const auto name = [channel] {
      return "channel " + std::to_string(channel) + " (" + channelName(channel) + ")";
    };
    long value = 0;
    std::size_t i = 0;
    for (; i < text.size() && isDigit(text[i]); ++i) {
      value = i < 6 ? value * 10 + (text[i] - '0') : value;
    }
    if (i == 0 || i != text.size()) {
      wrong = name() + " is not a whole number: " + shown(text);
      return false;
    }
    if (i > 6 || value < kChannelMin || value > kChannelMax) {
      wrong = name() + " is " + shown(text) + ", outside 1000..2000";
      return false;
    }
    values[channel] = static_cast<std::uint16_t>(value);
  }
  return true;
}
