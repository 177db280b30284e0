#pragma once

#include <chrono>

#include "monitor/Requests.h"
#include "net/DatagramSocket.h"
#include "wire/FrameCodec.h"

namespace joystick_udp {

// What both of the monitor's views do with the socket: wait for it.

// How often the screen is redrawn, and how long the plain view waits before it looks for a stop.
inline constexpr std::chrono::milliseconds kRedraw(50);
inline constexpr int kRedrawMs = static_cast<int>(kRedraw.count());

// Waits up to timeoutMs for a datagram or a request; false on time-out or a request.
bool waitForDatagram(DatagramSocket& socket, const Requests& requests, int timeoutMs);

}  // namespace joystick_udp
