#pragma once

#include <map>
#include <string>
#include <vector>

#include "e2e/ProgramRunner.h"
#include "support/UdpReceiver.h"

namespace joystick_udp {

// node-mavlink's reading of the datagrams a program sent (tests/mavlink/peer.mjs), for the tests
// that check MAVLink against an implementation that is not the program's own.

// A message as the library read it: its fields by name ("msg", "seq", "chan1Raw", ...).
using Words = std::map<std::string, std::string>;

// The library's reading of each datagram, a line each (see peer.mjs, "check"); with a key file,
// its signatures checked against its key.
std::vector<std::string> libraryRead(const std::vector<Datagram>& datagrams,
                                     const std::string& keyFile = "");

Words wordsOf(const std::string& line);

// Every datagram read by the library, each made again by it as it came, in their order; with a
// key file, a signed one made again signed with its key.
std::vector<Words> readAndMadeAgain(const std::vector<Datagram>& datagrams,
                                    const std::string& keyFile = "");

std::vector<Words> named(const std::vector<Words>& messages, const std::string& name);

// The frame's channels, as overridden: chan1Raw is channel 0.
std::string chan(int number);

}  // namespace joystick_udp
