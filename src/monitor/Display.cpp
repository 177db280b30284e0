#include "monitor/Display.h"

#include <algorithm>
#include <cstdio>

#include "wire/GamepadLayout.h"

namespace {

constexpr int kBarWidth = 20;
constexpr int kRowsOfChannels = kFrameChannels / 2;

// One channel in a column of the screen: label, number, value and a bar, 38 columns wide.
std::string cell(int channel, const ScreenFacts& facts) {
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
    return label + std::string("    - |") + std::string(kBarWidth, ' ') + "|";
  }
  const std::uint16_t value = facts.channels[static_cast<std::size_t>(channel)];
  const bool outside = value < kChannelMin || value > kChannelMax;
  char number[32];
  std::snprintf(number, sizeof number, outside ? "\x1b[7m%5u\x1b[27m" : "%5u", value);
  const int clamped = std::clamp(static_cast<int>(value), static_cast<int>(kChannelMin),
                                 static_cast<int>(kChannelMax));
  const int filled = (clamped - kChannelMin) * kBarWidth / (kChannelMax - kChannelMin);
  return label + std::string(number) + " |" + std::string(static_cast<std::size_t>(filled), '#') +
         std::string(static_cast<std::size_t>(kBarWidth - filled), ' ') + "|";
}

}  // namespace

std::size_t plainLine(char* out, double seconds, const char* source, std::size_t size,
                      const DecodedDatagram& decoded) {
  int length = std::snprintf(out, kPlainLineCapacity, "%.3f %s", seconds, source);
  const auto add = [&](const char* format, auto value) {
    if (length >= 0 && static_cast<std::size_t>(length) < kPlainLineCapacity) {
      length += std::snprintf(out + length, kPlainLineCapacity - static_cast<std::size_t>(length),
                              format, value);
    }
  };
  if (!decoded.frame) {
    add(" malformed %zu bytes\n", size);
  } else {
    for (const std::uint16_t value : decoded.channels) {
      add(" %u", static_cast<unsigned>(value));
    }
    add("%s", decoded.outOfRange ? " out-of-range\n" : "\n");
  }
  return std::min(static_cast<std::size_t>(std::max(length, 0)), kPlainLineCapacity - 1);
}

std::string screenText(const ScreenFacts& facts) {
  char text[160];
  if (facts.columns < kScreenColumns || facts.rows < kScreenRows) {
    std::snprintf(text, sizeof text, "terminal too small: needs %dx%d, has %dx%d", kScreenColumns,
                  kScreenRows, facts.columns, facts.rows);
    // Cut to the width there is, so that it stays one line.
    return std::string(text).substr(0, static_cast<std::size_t>(std::max(facts.columns, 1))) + "\n";
  }
  std::string screen = "joystick-udp-monitor on " + facts.listening + "    Ctrl+C ends\n";
  std::string from = "from " + (facts.source.empty() ? std::string("-") : facts.source);
  if (facts.senders > 1) {
    std::snprintf(text, sizeof text, "   senders %zu%s, also ", facts.senders,
                  facts.moreSenders ? "+" : "");
    from += text + facts.otherSenders;
  }
  screen += from.substr(0, kScreenColumns) + "\n";
  if (facts.datagrams == 0) {
    screen += "waiting for data on " + facts.listening + "\n";
  } else if (facts.silent) {
    screen += "no data\n";
  } else {
    std::snprintf(text, sizeof text, "rate %zu Hz   gap median %.2f ms   worst %.2f ms\n",
                  facts.rateHz, facts.medianGapMs, facts.worstGapMs);
    screen += text;
  }
  std::snprintf(text, sizeof text,
                "datagrams %llu   malformed %llu   out-of-range %llu   dropped %llu\n\n",
                static_cast<unsigned long long>(facts.datagrams),
                static_cast<unsigned long long>(facts.malformed),
                static_cast<unsigned long long>(facts.outOfRange),
                static_cast<unsigned long long>(facts.dropped));
  screen += text;
  // Two columns: the axes and the first buttons, then the rest of the buttons.
  for (int row = 0; row < kRowsOfChannels; ++row) {
    screen += cell(row, facts) + "  " + cell(row + kRowsOfChannels, facts) + "\n";
  }
  return screen;
}
