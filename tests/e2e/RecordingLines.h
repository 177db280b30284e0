#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/Lines.h"
#include "support/UdpReceiver.h"

namespace joystick_udp {

// What a recording's file holds, as the end-to-end tests compare it with what was sent.

// Its frames: its lines after the header, less their times (",1000,1500,...").
inline std::vector<std::string> framesOf(const std::string& recording) {
  std::vector<std::string> frames;
  bool header = false;
  for (const std::string& line : linesOf(recording)) {
    if (line.empty() || line[0] == '#') {
      continue;
    }
    if (!header) {
      header = true;
      continue;
    }
    frames.push_back(line.substr(line.find(',')));
  }
  return frames;
}

// The datagrams its frames make, in its order.
inline std::vector<std::vector<unsigned char>> datagramsOf(const std::string& recording) {
  std::vector<std::vector<unsigned char>> datagrams;
  for (const std::string& frame : framesOf(recording)) {
    std::vector<std::uint16_t> values;
    for (std::size_t at = 0; at != std::string::npos; at = frame.find(',', at + 1)) {
      values.push_back(static_cast<std::uint16_t>(std::stoi(frame.substr(at + 1))));
    }
    datagrams.push_back(wireBytes(values));
  }
  return datagrams;
}

// The bytes of the datagrams a receiver got, in their order, to compare with datagramsOf().
inline std::vector<std::vector<unsigned char>> bytesOf(const std::vector<Datagram>& datagrams) {
  std::vector<std::vector<unsigned char>> all;
  for (const Datagram& datagram : datagrams) {
    all.push_back(datagram.bytes);
  }
  return all;
}

}  // namespace joystick_udp
