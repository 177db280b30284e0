#include "monitor/Display.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kBarWidth = 40;

std::string bar(std::uint16_t value) {
  const int clamped = std::clamp(static_cast<int>(value), static_cast<int>(kChannelMin),
                                 static_cast<int>(kChannelMax));
  const int filled = (clamped - kChannelMin) * kBarWidth / (kChannelMax - kChannelMin);
  return "|" + std::string(static_cast<std::size_t>(filled), '#') +
         std::string(static_cast<std::size_t>(kBarWidth - filled), ' ') + "|";
}

}  // namespace

std::string plainLine(double seconds, const std::string& source, std::size_t size,
                      const DecodedDatagram& decoded) {
  char text[64];
  std::snprintf(text, sizeof text, "%.3f ", seconds);
  std::string line = text + source;
  if (!decoded.frame) {
    std::snprintf(text, sizeof text, " malformed %zu bytes", size);
    return line + text + "\n";
  }
  for (const std::uint16_t value : decoded.channels) {
    line += ' ' + std::to_string(value);
  }
  return line + (decoded.outOfRange ? " out-of-range\n" : "\n");
}

std::string screenText(const ScreenFacts& facts) {
  char text[160];
  std::string screen = "joystick-udp-monitor on " + facts.listening + "    Ctrl+C ends\n";
  screen += "from " + (facts.source.empty() ? std::string("-") : facts.source) + "\n";
  if (facts.silent) {
    screen += "no data\n";
  } else {
    std::snprintf(text, sizeof text, "rate %zu Hz   gap median %.2f ms   worst %.2f ms\n",
                  facts.rateHz, facts.medianGapMs, facts.worstGapMs);
    screen += text;
  }
  std::snprintf(text, sizeof text, "datagrams %llu   malformed %llu   out-of-range %llu\n\n",
                static_cast<unsigned long long>(facts.datagrams),
                static_cast<unsigned long long>(facts.malformed),
                static_cast<unsigned long long>(facts.outOfRange));
  screen += text;
  for (int i = 0; i < kFrameChannels; ++i) {
    const bool axis = i < kAxisChannels;
    const std::uint16_t value = facts.channels[static_cast<std::size_t>(i)];
    std::snprintf(text, sizeof text, "%-6s %-3d %5u %s\n", axis ? "axis" : "button",
                  axis ? i : i - kAxisChannels, value, bar(value).c_str());
    screen += text;
  }
  return screen;
}
