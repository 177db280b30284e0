#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "support/TemporaryFile.h"
#include "support/UdpReceiver.h"

namespace joystick_udp {

// The frame's trailer as Python's own hmac and hashlib make and check it (tests/e2e/trailer.py),
// for the tests that check the programs against an implementation that is not their own.

// The passphrase of the tests' key.
inline constexpr const char* kPassphrase = "correct horse battery staple";

// A key file of the test's own with kPassphrase, its owner's alone, and another key's.
struct TestKeys {
  TestKeys() {
    key.setMode(0600);
    other.setMode(0600);
  }
  TemporaryFile key{std::string(kPassphrase) + "\n"};
  TemporaryFile other{"another passphrase\n"};
};

// Each frame with its trailer for its counter, proven with the key of the key file.
std::vector<std::vector<unsigned char>> sealedByPython(
    const std::string& keyFile,
    const std::vector<std::pair<std::vector<unsigned char>, std::uint64_t>>& frames);

// Python's reading of one datagram: whether the key proves it, and then its counter and frame.
struct CheckedDatagram {
  bool proven = false;
  std::uint64_t counter = 0;
  std::vector<unsigned char> frame;
};
std::vector<CheckedDatagram> checkedByPython(const std::string& keyFile,
                                             const std::vector<Datagram>& datagrams);

// The counter's clock as the test sees it: microseconds of Unix time.
std::uint64_t microsecondsNow();

}  // namespace joystick_udp
