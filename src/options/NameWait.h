#pragma once

#include <chrono>
#include <functional>

namespace joystick_udp {

// A host name given on the command line that does not resolve yet (no name server at boot, a
// receiver on .local that is switched on later) is waited for, as the programs wait for what
// they need: "Waiting for <name> to resolve (<why>)" is said once, and lookUp() is tried again
// every kLookUpAgain until it is true. A stop meanwhile ends the program as the system ends it,
// for there is nothing to finish yet.
inline constexpr std::chrono::seconds kLookUpAgain{2};

void awaitName(const char* name, const char* why, const std::function<bool()>& lookUp);

}  // namespace joystick_udp
