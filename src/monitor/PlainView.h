#pragma once

#include <chrono>
#include <cstddef>

#include "monitor/Display.h"
#include "monitor/MavlinkReader.h"
#include "monitor/Output.h"
#include "monitor/Proofs.h"
#include "monitor/Requests.h"
#include "monitor/SenderRecording.h"
#include "monitor/SizeHints.h"
#include "monitor/Sources.h"
#include "net/DatagramSocket.h"

namespace joystick_udp {

// The monitor where there is no screen: one line per datagram on standard output, a batch of
// lines per write. A failed write is said once, on standard error, and the lines go on being
// offered; a reader that goes away, as at the end of "| head", ends the view quietly. Owns the
// output and the lines being written; the caller keeps the socket, the requests, the recording,
// the MAVLink reader (null for plain frames) and the proofs for as long as run() lasts.
class PlainView {
 public:
  PlainView(DatagramSocket& socket, int channels, const Requests& requests,
            SenderRecording& recording, MavlinkReader* mavlink, Proofs& proofs);
  PlainView(const PlainView&) = delete;
  PlainView& operator=(const PlainView&) = delete;

  // Shows what arrives until a stop request, or until the reader goes away.
  void run();

 private:
  // Writes the line of one datagram at out; returns its length.
  std::size_t line(const ReceivedDatagram& datagram, char* out);
  // Writes a batch of lines; false where the reader went away.
  bool write(const char* lines, std::size_t size);

  DatagramSocket& socket_;
  const int channels_;
  const Requests& requests_;
  SenderRecording& recording_;
  MavlinkReader* const mavlink_;
  Proofs& proofs_;
  Output output_;
  SizeHints hints_;
  const LinkStats::Clock::time_point started_ = LinkStats::Clock::now();
  char source_[kSourceTextSize] = "";
  SenderId last_;  // whose text source_ holds
  bool failureSaid_ = false;
};

}  // namespace joystick_udp
