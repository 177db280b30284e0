#pragma once

#include <cstdint>

#include "monitor/Display.h"
#include "monitor/MavlinkReader.h"
#include "monitor/Proofs.h"
#include "monitor/Requests.h"
#include "monitor/SenderRecording.h"
#include "monitor/SizeHints.h"
#include "monitor/Sources.h"
#include "monitor/Terminal.h"
#include "net/DatagramSocket.h"

namespace joystick_udp {

// The monitor on a terminal: one screen, redrawn in place every kRedraw and at once after a
// resize, a suspend or a continue. A flood never stops the redraws, and a request is seen
// between batches. Owns what the screen shows; run() takes the terminal for its length and gives
// it back. The caller keeps the socket, the requests, the recording, the MAVLink reader (null
// for plain frames) and the proofs for as long as run() lasts.
class ScreenView {
 public:
  ScreenView(DatagramSocket& socket, const char* address, std::uint16_t port, int channels,
             bool gamepadLayout, Requests& requests, SenderRecording& recording,
             MavlinkReader* mavlink, Proofs& proofs);
  ScreenView(const ScreenView&) = delete;
  ScreenView& operator=(const ScreenView&) = delete;

  // Shows what arrives until a stop request.
  void run();

 private:
  // Takes the requests that change the screen; true where it is to be drawn at once.
  bool takeRequests(Terminal& terminal);
  void take(const ReceivedDatagram& datagram);
  void takeMavlink(const ReceivedDatagram& datagram);
  void draw(Terminal& terminal, LinkStats::Clock::time_point now);

  DatagramSocket& socket_;
  const int channels_;
  Requests& requests_;
  SenderRecording& recording_;
  MavlinkReader* const mavlink_;
  Proofs& proofs_;
  const SizeHints hints_;
  Sources::Source* latest_ = nullptr;
  ScreenFacts facts_;
};

}  // namespace joystick_udp
