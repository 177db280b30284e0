/*
 * Turns a datagram's system-clock stamp into a steady-clock time, and the text of a local address
 * into an IPv4 address, printing a line when that fails.
 */
#include "monitor/DatagramSocket.h"

#include <algorithm>

#include "console/Console.h"
#include "net/AddressLookup.h"

std::chrono::steady_clock::time_point steadyArrival(
    std::chrono::system_clock::time_point stamp, std::chrono::system_clock::time_point realNow,
    std::chrono::steady_clock::time_point steadyNow) {
  // A stamp 5 ms before realNow gives steadyNow less 5 ms; one 3 s before it gives steadyNow less
  // 1 s.
  const auto age =
      std::clamp<std::chrono::system_clock::duration>(realNow - stamp, {}, kLongestAge);
  return steadyNow - std::chrono::duration_cast<std::chrono::steady_clock::duration>(age);
}

bool DatagramSocket::localAddress(const char* text, std::uint32_t& address) {
  const char* why = "";
  switch (lookUpAddress(text, address, why)) {
    case Lookup::Found:
    case Lookup::AllOnes:
      return true;
    case Lookup::NotAnAddress:
    case Lookup::NotFound:
      break;
  }
  printLine(ConsoleStream::Error, "Invalid address: %s", text);
  return false;
}
