#pragma once

#include <cstdint>

#include "mavlink/MavlinkCodec.h"
#include "mavlink/MavlinkMessages.h"

namespace joystick_udp {

// What --mavlink asks for: the message each frame goes out as (kFrameMessages), who sends it and
// to whom, and whether the vehicle is waited for on a local port.
struct MavlinkChoice {
  bool on = false;
  const FrameMessage* message = &kFrameMessages[0];
  MavlinkIds own{255, 190};   // a ground station's, whose overrides ArduPilot takes
  MavlinkIds target{1, 1};    // a vehicle's autopilot, until one answers
  bool targetGiven = false;   // --mavlink-target: no vehicle that answers changes it
  std::uint16_t listen = 0;   // --mavlink-listen: the local port, or 0
  std::uint32_t vehicle = 0;  // with it, the only address a vehicle is taken from; 0 for any
};

}  // namespace joystick_udp
