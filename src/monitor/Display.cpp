/*
 * Formats what the monitor shows: one line of text for a datagram, or a whole screen built from
 * ScreenFacts. plainLine() and mavlinkLine() write through LineWriter straight into the caller's
 * buffer, which must have room for the whole line; no null is written, so the returned size alone
 * marks the end. screenText() puts the status rows first and then two cell() columns of channels,
 * or only a wrapped notice when the terminal is too small.
 */
#include "monitor/Display.h"

#include <algorithm>
#include <cstdio>

#include "frame/GamepadLayout.h"

namespace joystick_udp {

namespace {

// A label of 10 columns, a number of 5 and the bar with its edges at 23 make the 38 that cell()
// blanks for a channel not carried, so a change here must change that number too.
constexpr int kBarWidth = 20;
constexpr int kRowsOfChannels = kFrameChannels / 2;

// One channel in a column of the screen: label, number, value and a bar, 38 columns wide; blank
// for a channel the datagrams do not carry.
std::string cell(int channel, const ScreenFacts& facts) {
  if (channel >= facts.channelCount) {
    return std::string(38, ' ');
  }
  const bool axis = channel < kAxisChannels;
  char label[32];
  if (facts.gamepadLayout) {
    std::snprintf(label, sizeof label, "%-9s ",
                  kGamepadLayout[static_cast<std::size_t>(channel)].label);
  } else {
    std::snprintf(label, sizeof label, "%-6s %2d ", axis ? "axis" : "button",
                  axis ? channel : channel - kAxisChannels);
  }
  if (!facts.haveFrame) {
    // The dash stands in the last of the number's five columns, so the bars stay where they are
    // once values arrive.
    return label + std::string("    - |") + std::string(kBarWidth, ' ') + "|";
  }
  const std::uint16_t value = facts.channels[static_cast<std::size_t>(channel)];
  const bool outside = value < kChannelMin || value > kChannelMax;
  char number[32];
  // The escapes show an out-of-range value in reverse video. They add bytes but no columns, so the
  // cell's string is then longer than the 38 columns it fills.
  std::snprintf(number, sizeof number, outside ? "\x1b[7m%5u\x1b[27m" : "%5u", value);
  const int clamped = std::clamp(static_cast<int>(value), static_cast<int>(kChannelMin),
                                 static_cast<int>(kChannelMax));
  // The clamped value keeps this within 0..kBarWidth; otherwise the count of spaces below could go
  // negative and turn into a huge size. With a range of 1000 to 2000, a value of 1500 gives 500 *
  // 20 / 1000 = 10 marks.
  const int filled = (clamped - kChannelMin) * kBarWidth / (kChannelMax - kChannelMin);
  return label + std::string(number) + " |" + std::string(static_cast<std::size_t>(filled), '#') +
         std::string(static_cast<std::size_t>(kBarWidth - filled), ' ') + "|";
}

// Text in lines of at most columns, broken between words where it can be, on at most rows lines.
std::string wrapped(const std::string& text, int columns, int rows) {
  // A width of 0 would cut nothing off a long word below, and that loop would never end.
  const std::size_t width = static_cast<std::size_t>(std::max(columns, 1));
  std::string all;
  std::string line;
  int lines = 0;
  const auto finish = [&] {
    // Lines past the last row are dropped, but the line is still cleared so that the rest of the
    // text runs through.
    if (lines < std::max(rows, 1)) {
      all += line + "\n";
      ++lines;
    }
    line.clear();
  };
  for (std::size_t start = 0; start < text.size();) {
    // Without a further space find() gives npos, which min() turns into the text's end; start then
    // passes it and the loop stops.
    const std::size_t end = std::min(text.find(' ', start), text.size());
    std::string word = text.substr(start, end - start);
    start = end + 1;
    // The 1 is the space that would join them: at width 10, "terminal" and "too" need 8 + 1 + 3 =
    // 12, so "too" starts a new line.
    if (!line.empty() && line.size() + 1 + word.size() > width) {
      finish();
    }
    while (word.size() > width) {  // a word wider than the terminal, in pieces
      if (!line.empty()) {
        finish();
      }
      line = word.substr(0, width);
      word.erase(0, width);
      finish();
    }
    line += (line.empty() ? "" : " ") + word;
  }
  if (!line.empty()) {
    finish();
  }
  return all;
}

// Writes by hand, as printf costs more than the rest of a datagram's handling.
class LineWriter {
 public:
  explicit LineWriter(char* out) : out_(out), at_(out) {}
  void text(const char* part) {
    while (*part != '\0') {
      *at_++ = *part++;
    }
  }
  // Digits come out lowest first and are written back in reverse. The do loop gives 0 its one
  // digit, and digits pads with zeros, so 7 at three digits is 007. The 20 places hold the largest
  // 64-bit value; digits must not exceed them.
  void number(std::uint64_t value, int digits = 1) {
    char reversed[20];
    int count = 0;
    do {
      reversed[count++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value != 0 || count < digits);
    while (count > 0) {
      *at_++ = reversed[--count];
    }
  }
  void signedNumber(int value) {
    if (value < 0) {
      *at_++ = '-';
    }
    number(static_cast<std::uint64_t>(value < 0 ? -value : value));
  }
  void character(char c) { *at_++ = c; }
  // The seconds since the start with three decimals, and the source.
  void start(std::int64_t milliseconds, const char* source) {
    // A negative time counts as 0, as the unsigned cast would make it enormous. 12034 ms is
    // written as 12.034.
    const auto elapsed = static_cast<std::uint64_t>(std::max<std::int64_t>(milliseconds, 0));
    number(elapsed / 1000);
    character('.');
    number(elapsed % 1000, 3);
    character(' ');
    text(source);
  }
  std::size_t size() const { return static_cast<std::size_t>(at_ - out_); }

 private:
  char* out_;
  char* at_;
};

}  // namespace

// A datagram that is no frame gets its size and no proof. A frame's values are printed as they
// came, even those out of range, with the remark after them.
std::size_t plainLine(char* out, std::int64_t milliseconds, const char* source, std::size_t size,
                      const DecodedDatagram& decoded, const char* proof) {
  LineWriter line(out);
  line.start(milliseconds, source);
  if (!decoded.frame) {
    line.text(" malformed ");
    line.number(size);
    line.text(" bytes\n");
    return line.size();
  }
  for (int channel = 0; channel < decoded.count; ++channel) {
    line.character(' ');
    line.number(decoded.channels[static_cast<std::size_t>(channel)]);
  }
  line.text(decoded.outOfRange ? " out-of-range" : "");
  // Nothing separates proof from what precedes it, so a proof that is not empty must bring its own
  // leading space.
  line.text(proof);
  line.character('\n');
  return line.size();
}

std::size_t mavlinkLine(char* out, std::int64_t milliseconds, const char* source, std::size_t size,
                        const MavlinkReader::Read& read, const char* proof) {
  LineWriter line(out);
  line.start(milliseconds, source);
  using Kind = MavlinkReader::Read::Kind;
  // These two kinds end here with the size alone, before the message is looked at. Any other kind
  // gets its name, sender and sequence number, and a heartbeat or frame its contents as well.
  if (read.kind == Kind::NotMavlink || read.kind == Kind::BadChecksum) {
    line.text(read.kind == Kind::NotMavlink ? " malformed " : " bad checksum ");
    line.number(size);
    line.text(" bytes\n");
    return line.size();
  }
  const MavlinkMessage& message = read.message;
  const MessageForm* form = messageForm(message.id);
  line.character(' ');
  if (form != nullptr) {
    line.text(form->name);
  } else {
    line.text("MAVLink message ");
    line.number(message.id);
  }
  line.character(' ');
  line.number(message.from.system);
  line.character('/');
  line.number(message.from.component);
  line.text(" seq ");
  line.number(message.sequence);
  if (read.kind == Kind::Heartbeat) {
    const Heartbeat heartbeat = readHeartbeat(message);
    line.text(": type ");
    line.number(heartbeat.type);
    line.text(" autopilot ");
    line.number(heartbeat.autopilot);
  } else if (read.kind == Kind::Frame && read.manual) {
    // The axes are printed as sent, so one without input shows as 32767.
    const ManualControl control = readManualControl(message);
    line.text(": x ");
    line.signedNumber(control.x);
    line.text(" y ");
    line.signedNumber(control.y);
    line.text(" z ");
    line.signedNumber(control.z);
    line.text(" r ");
    line.signedNumber(control.r);
    line.text(" buttons ");
    line.number(control.buttons);
    line.text(" target ");
    line.number(control.target);
  } else if (read.kind == Kind::Frame) {
    line.character(':');
    for (int channel = 0; channel < read.decoded.count; ++channel) {
      line.character(' ');
      line.number(read.decoded.channels[static_cast<std::size_t>(channel)]);
    }
    // Only the target is taken from this reading; the channels printed above are those of
    // read.decoded.
    const Override override = readOverride(message);
    line.text(" target ");
    line.number(override.target.system);
    line.character('/');
    line.number(override.target.component);
  }
  line.text(proof);
  line.character('\n');
  return line.size();
}

// Works the datagram's size back from the channel count. screenText() does not cut this line to
// the screen's width; with two-digit numbers it takes 77 columns.
std::string sizeHint(int channels) {
  char text[96];
  std::snprintf(text, sizeof text,
                "Datagrams of %zu bytes arrive: frames of %d channels? --channels %d reads them",
                static_cast<std::size_t>(channels) * kBytesPerChannel, channels, channels);
  return text;
}

std::string screenText(const ScreenFacts& facts) {
  char text[160];
  // The proof line is optional and takes a row of its own, so the height needed grows by one with
  // it.
  const int rows = kScreenRows + (facts.proofLine.empty() ? 0 : 1);
  if (facts.columns < kScreenColumns || facts.rows < rows) {
    std::snprintf(text, sizeof text, "terminal too small: needs %dx%d, has %dx%d", kScreenColumns,
                  rows, facts.columns, facts.rows);
    return wrapped(text, facts.columns, facts.rows);
  }
  // Indexed by the value of facts.recording, so the order here must follow that enum's.
  static const char* const kRecording[] = {"", "    recording", "    recording cut short"};
  const std::string title = "joystick-udp-monitor on " + facts.listening + "    Ctrl+C ends" +
                            kRecording[static_cast<int>(facts.recording)];
  // Cut before the line break is added, so that a long address cannot wrap and push the rows below
  // down.
  std::string screen = title.substr(0, kScreenColumns) + "\n";
  std::string from = "from " + (facts.source.empty() ? std::string("-") : facts.source);
  if (facts.senders > 1) {
    std::snprintf(text, sizeof text, "   senders %zu%s, also ", facts.senders,
                  facts.moreSenders ? "+" : "");
    from += text + facts.otherSenders;
  }
  screen += from.substr(0, kScreenColumns) + "\n";
  // Tested before silent, so that a monitor that has received nothing yet says it is waiting
  // rather than that data stopped.
  if (facts.datagrams == 0) {
    screen += "waiting for data on " + facts.listening + "\n";
  } else if (facts.silent) {
    screen += "no data\n";
  } else {
    std::snprintf(text, sizeof text, "rate %zu Hz   gap median %.2f ms   worst %.2f ms\n",
                  facts.rateHz, facts.medianGapMs, facts.worstGapMs);
    screen += text;
  }
  std::snprintf(text, sizeof text, "datagrams %llu   malformed %llu   out-of-range %llu   ",
                static_cast<unsigned long long>(facts.datagrams),
                static_cast<unsigned long long>(facts.malformed),
                static_cast<unsigned long long>(facts.outOfRange));
  screen += text;
  if (facts.knowsDrops) {
    std::snprintf(text, sizeof text, "dropped %llu\n",
                  static_cast<unsigned long long>(facts.dropped));
    screen += text;
  } else {
    screen += "dropped unknown\n";  // the system does not tell, and a 0 would claim it
  }
  if (facts.mavlink) {
    screen += facts.mavlinkLine.substr(0, kScreenColumns) + "\n";
  } else {
    // The line break is written even without a hint, so the rows below do not move when one
    // appears.
    screen += (facts.otherFrameChannels != 0 ? sizeHint(facts.otherFrameChannels) : "") + "\n";
  }
  if (!facts.proofLine.empty()) {
    screen += facts.proofLine.substr(0, kScreenColumns) + "\n";
  }
  // Two columns: the axes and the first buttons, then the rest of the buttons.
  for (int row = 0; row < kRowsOfChannels; ++row) {
    // Each row pairs a channel with the one kRowsOfChannels further on: 38 + 2 + 38 = 78 columns.
    screen += cell(row, facts) + "  " + cell(row + kRowsOfChannels, facts) + "\n";
  }
  return screen;
}

}  // namespace joystick_udp
