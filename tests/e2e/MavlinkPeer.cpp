#include "e2e/MavlinkPeer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "support/Lines.h"
#include "support/TemporaryFile.h"

namespace joystick_udp {

std::string hexOf(const std::vector<unsigned char>& bytes) {
  static const char* const kDigits = "0123456789abcdef";
  std::string hex;
  for (const unsigned char byte : bytes) {
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 0xF];
  }
  return hex;
}

std::vector<std::string> libraryRead(const std::vector<Datagram>& datagrams) {
  std::string hex;
  for (const Datagram& datagram : datagrams) {
    hex += hexOf(datagram.bytes) + "\n";
  }
  const TemporaryFile input(hex);
  const std::string command =
      std::string("'") + NODE + "' '" + MAVLINK_PEER + "' check < '" + input.path() + "'";
  FILE* peer = popen(command.c_str(), "r");
  if (peer == nullptr) {
    ADD_FAILURE() << "cannot run " << command;
    return {};
  }
  std::string text;
  char buffer[4096];
  for (std::size_t got = 0; (got = std::fread(buffer, 1, sizeof buffer, peer)) > 0;) {
    text.append(buffer, got);
  }
  EXPECT_EQ(pclose(peer), 0) << command;
  return linesOf(text);
}

Words wordsOf(const std::string& line) {
  Words words;
  std::istringstream parts(line);
  for (std::string part; parts >> part;) {
    const std::size_t equals = part.find('=');
    words[part.substr(0, equals)] = equals == std::string::npos ? "" : part.substr(equals + 1);
  }
  return words;
}

std::vector<Words> readAndMadeAgain(const std::vector<Datagram>& datagrams) {
  std::vector<Words> all;
  for (const std::string& line : libraryRead(datagrams)) {
    all.push_back(wordsOf(line));
    EXPECT_EQ(all.back().count("same"), 1u) << line;
  }
  EXPECT_EQ(all.size(), datagrams.size());
  return all;
}

std::vector<Words> named(const std::vector<Words>& messages, const std::string& name) {
  std::vector<Words> found;
  for (const Words& message : messages) {
    if (message.at("msg") == name) {
      found.push_back(message);
    }
  }
  return found;
}

std::string chan(int number) { return "chan" + std::to_string(number) + "Raw"; }

}  // namespace joystick_udp
