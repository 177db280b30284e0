#pragma once

#include "sender/CommandLine.h"

namespace joystick_udp {

class Key;

// --setup-signing: gives the vehicle the key, as a ground station sets signing up. Over the
// destination's UDP port, or a TCP connection to it (--setup-signing tcp: ArduPilot's simulator
// has its first link on TCP port 5760), it waits for the vehicle's heartbeat (the target, unless
// --mavlink-target names it), sends it SETUP_SIGNING with the key and a timestamp of the key's
// own signing time, unsigned (a vehicle takes it so only on a link it trusts: ArduPilot's first,
// while disarmed), then waits for the vehicle to answer signed with the key, and says what came.
// Returns the status: 0 once the vehicle answers signed with the key.
int setUpSigning(const Settings& settings, const Key& key);

}  // namespace joystick_udp
