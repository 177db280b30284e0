/*
 * Hands captured datagrams to the Node peer script as hex, one per line, and turns the lines it
 * prints into field maps that tests can filter by message name.
 */
#include "e2e/MavlinkPeer.h"

#include <gtest/gtest.h>

#include <sstream>

#include "e2e/ProgramRunner.h"
#include "support/Lines.h"

namespace joystick_udp {

std::vector<std::string> libraryRead(const std::vector<Datagram>& datagrams,
                                     const std::string& keyFile) {
  std::string hex;
  for (const Datagram& datagram : datagrams) {
    hex += hexOf(datagram.bytes) + "\n";
  }
  // The quotes keep a path with spaces as one shell word, so no path may itself contain a single
  // quote.
  return linesOf(commandOutput(std::string("'") + NODE + "' '" + MAVLINK_PEER + "' check" +
                                   (keyFile.empty() ? "" : " key '" + keyFile + "'"),
                               hex));
}

Words wordsOf(const std::string& line) {
  Words words;
  std::istringstream parts(line);
  for (std::string part; parts >> part;) {
    const std::size_t equals = part.find('=');
    // "seq=7" gives seq the value 7; a bare word such as "same" becomes a key with an empty value,
    // and a repeated key keeps its last value.
    words[part.substr(0, equals)] = equals == std::string::npos ? "" : part.substr(equals + 1);
  }
  return words;
}

std::vector<Words> readAndMadeAgain(const std::vector<Datagram>& datagrams,
                                    const std::string& keyFile) {
  std::vector<Words> all;
  for (const std::string& line : libraryRead(datagrams, keyFile)) {
    all.push_back(wordsOf(line));
    EXPECT_EQ(all.back().count("same"), 1u) << line;
  }
  EXPECT_EQ(all.size(), datagrams.size());
  return all;
}

std::vector<Words> named(const std::vector<Words>& messages, const std::string& name) {
  std::vector<Words> found;
  for (const Words& message : messages) {
    // A line without a msg field makes at() throw instead of being passed over.
    if (message.at("msg") == name) {
      found.push_back(message);
    }
  }
  return found;
}

std::string chan(int number) { return "chan" + std::to_string(number) + "Raw"; }

}  // namespace joystick_udp
