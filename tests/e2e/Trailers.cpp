/*
 * Hands frames and datagrams to a Python script as lines of hex on its input, and turns the lines
 * it prints back into bytes and verdicts. Both functions build the whole input first, run the
 * script once, then read its output line by line. Results carry no index, so a caller can pair
 * them with what it passed in only by position.
 */
#include "e2e/Trailers.h"

#include <chrono>
#include <sstream>

#include "e2e/ProgramRunner.h"
#include "support/Lines.h"

namespace joystick_udp {

namespace {

// The single quotes keep a path with spaces one word for the shell, so neither path may hold a
// single quote itself.
std::string python(const char* command, const std::string& keyFile) {
  return std::string("python3 '") + TRAILER_SCRIPT + "' " + command + " '" + keyFile + "'";
}

}  // namespace

std::vector<std::vector<unsigned char>> sealedByPython(
    const std::string& keyFile,
    const std::vector<std::pair<std::vector<unsigned char>, std::uint64_t>>& frames) {
  std::string input;
  for (const auto& [frame, counter] : frames) {
    input += hexOf(frame) + " " + std::to_string(counter) + "\n";
  }
  std::vector<std::vector<unsigned char>> sealed;
  for (const std::string& line : linesOf(commandOutput(python("seal", keyFile), input))) {
    sealed.push_back(bytesOfHex(line));
  }
  return sealed;
}

std::vector<CheckedDatagram> checkedByPython(const std::string& keyFile,
                                             const std::vector<Datagram>& datagrams) {
  std::string input;
  for (const Datagram& datagram : datagrams) {
    input += hexOf(datagram.bytes) + "\n";
  }
  std::vector<CheckedDatagram> checked;
  for (const std::string& line : linesOf(commandOutput(python("check", keyFile), input))) {
    std::istringstream words(line);
    std::string verdict;
    std::string frame;
    CheckedDatagram one;
    // A line that ends after its verdict leaves the counter at its default 0 and the frame's word
    // empty.
    words >> verdict >> one.counter >> frame;
    one.proven = verdict == "proven";
    one.frame = bytesOfHex(frame);
    checked.push_back(one);
  }
  return checked;
}

// Taken from the system clock because a steady clock's start has no tie to Unix time.
std::uint64_t microsecondsNow() {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                        std::chrono::system_clock::now().time_since_epoch())
                                        .count());
}

}  // namespace joystick_udp
