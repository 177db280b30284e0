/*
 * Waits for datagrams, drains the socket batch by batch, turns each datagram into a line and hands
 * the whole batch to the output in one write. A datagram takes one of two ways: through the
 * MAVLink reader, or through the frame proofs, the size hints and the recording. A reader that
 * went away is reported back by write() through a flag that ends both the draining and the outer
 * loop.
 */
#include "monitor/PlainView.h"

#include <cerrno>
#include <cstring>

#include "console/Console.h"
#include "monitor/Receiving.h"

namespace joystick_udp {

PlainView::PlainView(DatagramSocket& socket, int channels, const Requests& requests,
                     SenderRecording& recording, MavlinkReader* mavlink, Proofs& proofs)
    : socket_(socket),
      channels_(channels),
      requests_(requests),
      recording_(recording),
      mavlink_(mavlink),
      proofs_(proofs),
      output_(requests),
      hints_(channels) {}

void PlainView::run() {
  // Room for a full batch of the longest lines, so used cannot run past the end.
  static char lines[DatagramSocket::kBatch * kPlainLineCapacity];
  bool readerGone = false;
  while (!requests_.stop() && !readerGone) {
    // A wait that brings no datagram goes back to the loop's condition, where a stop request is
    // noticed.
    if (!waitForDatagram(socket_, requests_, kRedrawMs)) {
      continue;
    }
    // Batches until the queue is empty, each written at once; a stop request is seen between
    // batches however long a flood lasts.
    socket_.drain(
        LinkStats::Clock::time_point::max(),
        [this, &readerGone] { return !requests_.stop() && !readerGone; },
        [&](std::size_t count) {
          std::size_t used = 0;
          for (std::size_t i = 0; i < count; ++i) {
            used += line(socket_.datagram(i), lines + used);
          }
          readerGone = !write(lines, used);
        });
  }
}

std::size_t PlainView::line(const ReceivedDatagram& datagram, char* out) {
  // The text is made anew only when the sender changes. The empty text marks the first datagram,
  // whose sender might equal a last_ not yet set.
  if (datagram.sender() != last_ || source_[0] == '\0') {
    sourceText(datagram.sender(), source_);
    last_ = datagram.sender();
  }
  const auto since =
      std::chrono::duration_cast<std::chrono::milliseconds>(datagram.arrival - started_).count();
  if (mavlink_ != nullptr) {
    const MavlinkReader::Read& read = mavlink_->take(datagram);
    // Only a message that decoded has its signature checked and counted; anything else gets the
    // empty text.
    const bool message = read.kind != MavlinkReader::Read::Kind::NotMavlink &&
                         read.kind != MavlinkReader::Read::Kind::BadChecksum;
    return mavlinkLine(out, since, source_, datagram.size, read,
                       Proofs::text(message ? proofs_.message(datagram) : Proofs::Word::None));
  }
  DecodedDatagram decoded;
  // This call fills decoded, so it comes before the hint, the recording and the line that use it.
  const Proofs::Word proof = proofs_.frame(datagram, channels_, decoded);
  if (!decoded.frame) {
    hints_.say(datagram.size);
  }
  recording_.take(datagram, decoded);
  return plainLine(out, since, source_, datagram.size, decoded, Proofs::text(proof));
}

bool PlainView::write(const char* lines, std::size_t size) {
  // A write cut short by a stop request is no failure to report; run() sees the request itself.
  if (output_.write(lines, size) || requests_.stop()) {
    return true;
  }
  if (errno == EPIPE) {
    return false;
  }
  if (!failureSaid_) {
    sayLine(ConsoleStream::Error, "Cannot write to standard output: %s", std::strerror(errno));
    failureSaid_ = true;
  }
  return true;
}

}  // namespace joystick_udp
