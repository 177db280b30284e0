#pragma once

#include <cstdlib>
#include <cstring>

#include "support/SocketErrors.h"

namespace joystick_udp {

// Destinations where every send fails, each with the system's code: the loopback broadcast
// address, refused since broadcast permission is never asked for, and any address in a network
// without even loopback, where nothing is reachable.
struct FailingDestination {
  const char* what;
  const char* address;
  int error;
  bool isolated;  // needs a network without even loopback (CTest runs it in one)
};

inline constexpr FailingDestination kFailingDestinations[] = {
    {"Refused", "127.255.255.255", kRefusedError, false},
    {"Unreachable", "127.0.0.1", kUnreachableError, true},
};

// Whether this run is in such a network; CTest says so in the environment.
inline bool inIsolatedNetwork() {
  const char* isolated = std::getenv("JOYSTICK_UDP_ISOLATED_NETWORK");
  return isolated != nullptr && std::strcmp(isolated, "1") == 0;
}

}  // namespace joystick_udp
