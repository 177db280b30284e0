/*
 * Turns each datagram into a Read that is kept in the object and used again, so the reference
 * take() returns holds good only until the next call. What is no message, or fails its checksum,
 * returns early; the rest update the sender and the sequence count before the message's id decides
 * how its contents are read.
 */
#include "monitor/MavlinkReader.h"

#include <algorithm>

namespace joystick_udp {

const MavlinkReader::Read& MavlinkReader::take(const ReceivedDatagram& datagram) {
  // Cleared each time, or a heartbeat after a frame would still carry that frame's channels.
  read_.decoded = DecodedDatagram{};
  read_.manual = false;
  // Only what was kept whole can be a message: a longer datagram is none of the three.
  const MavlinkRead got = datagram.size > sizeof datagram.bytes
                              ? MavlinkRead::NotMavlink
                              : decodeMavlink(datagram.bytes, datagram.size, read_.message);
  switch (got) {
    case MavlinkRead::NotMavlink:
      read_.kind = Read::Kind::NotMavlink;
      return read_;
    case MavlinkRead::BadChecksum:
      ++badChecksums_;
      read_.kind = Read::Kind::BadChecksum;
      return read_;
    case MavlinkRead::Unknown:
    case MavlinkRead::Message:
      break;
  }
  const MavlinkMessage& message = read_.message;
  heard_ = true;
  sender_ = message.from;
  countSequence(message);
  read_.kind = Read::Kind::Other;
  // An unknown message has already counted for the sender and its sequence, since a sender numbers
  // its messages in one run whatever their kind; leaving it out would show as a loss.
  if (got == MavlinkRead::Unknown) {
    return read_;
  }
  DecodedDatagram& decoded = read_.decoded;
  switch (message.id) {
    case kHeartbeatId:
      read_.kind = Read::Kind::Heartbeat;
      heartbeats_ = true;
      lastHeartbeat_ = datagram.arrival;
      break;
    case kOverrideId: {
      const Override override = readOverride(message);
      read_.kind = Read::Kind::Frame;
      decoded.frame = true;
      decoded.count = kOverrideChannels;
      std::copy(override.channels.begin(), override.channels.end(), decoded.channels.begin());
      break;
    }
    case kManualControlId:
      read_.kind = Read::Kind::Frame;
      read_.manual = true;
      decoded.frame = true;
      decoded.count = kFrameChannels;
      decoded.channels = channelsOf(readManualControl(message));
      break;
    default:
      break;
  }
  return read_;
}

void MavlinkReader::countSequence(const MavlinkMessage& message) {
  Sequence* found = nullptr;
  for (Sequence& sequence : sequences_) {
    if (sequence.used && sequence.from == message.from) {
      found = &sequence;
    }
  }
  // A new sender's first number is only a starting point, so nothing counts as lost. Once the
  // table is full the place that was filled longest ago is taken over: a 17th sender replaces the
  // first, which would start afresh if heard again.
  if (found == nullptr) {
    found = &sequences_[nextSequence_];
    nextSequence_ = (nextSequence_ + 1) % sequences_.size();
    *found = Sequence{message.from, message.sequence, true};
    return;
  }
  // The numbers skipped since the last, wrapping: a message that came twice, or late, counts
  // none as lost.
  const auto skipped = static_cast<std::uint8_t>(message.sequence - found->last - 1);
  // After 254, a message numbered 1 gives 2, for the missing 255 and 0. A repeated 254 gives 255,
  // which is not below 128, so neither lost_ nor last changes.
  if (skipped < 128) {
    lost_ += skipped;
    found->last = message.sequence;
  }
}

}  // namespace joystick_udp
