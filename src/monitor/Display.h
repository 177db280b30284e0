#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "net/FrameCodec.h"

// One line per datagram, for pipes and logs: seconds since the start with three decimals, the
// source as address:port, then the 24 values (and " out-of-range" when one lies outside
// 1000..2000), or " malformed N bytes" for anything that is not 48 bytes long.
std::string plainLine(double seconds, const std::string& source, std::size_t size,
                      const DecodedDatagram& decoded);

// Everything the terminal screen shows.
struct ScreenFacts {
  std::string listening;  // address:port the monitor is bound to
  std::string source;     // sender of the latest datagram; empty before the first
  bool silent = true;     // nothing for a second
  std::size_t rateHz = 0;
  double medianGapMs = 0;
  double worstGapMs = 0;
  std::uint64_t datagrams = 0;
  std::uint64_t malformed = 0;
  std::uint64_t outOfRange = 0;
  std::array<std::uint16_t, kFrameChannels> channels{};  // of the latest frame
};

// The whole screen as lines of text, each ending in a newline.
std::string screenText(const ScreenFacts& facts);
