/*
 * Works on two threads: the caller's turns frames into messages through put() and release(), while
 * run() sends heartbeats and reads what comes back. A datagram passes from run() to take(), which
 * checks its source, form and signature, and a vehicle's heartbeat goes on to heardVehicle(),
 * which may set the target and the destination. The threads meet in target_, an atomic, and in
 * sequence_, through which each send and each change of destination goes.
 */
#include "sender/MavlinkLink.h"

#include <algorithm>
#include <cinttypes>
#include <string>

#include "console/Console.h"
#include "mavlink/MavlinkMessages.h"
#include "net/DatagramSocket.h"
#include "net/UdpSender.h"
#include "pacing/Slots.h"

namespace joystick_udp {

namespace {

// Both ids in one number, so that a single atomic store changes them together and no frame gets a
// new system with an old component. 255/190 packs to 0xFFBE, 65470, and unpacked() gives 255/190
// back.
std::uint16_t packed(MavlinkIds ids) {
  return static_cast<std::uint16_t>(ids.system << 8 | ids.component);
}

MavlinkIds unpacked(std::uint16_t ids) {
  return {static_cast<std::uint8_t>(ids >> 8), static_cast<std::uint8_t>(ids & 0xFF)};
}

const char* nameOf(const FrameMessage& message) { return messageForm(message.id)->name; }

unsigned number(std::uint8_t id) { return static_cast<unsigned>(id); }

}  // namespace

MavlinkLink::MavlinkLink(UdpSender& sender, const MavlinkChoice& choice, int channels,
                         MavlinkSigner* signer, MavlinkSignatures* signatures)
    : sender_(sender),
      choice_(choice),
      channels_(channels),
      signer_(signer),
      signatures_(signatures),
      wait_(sender.socket()),
      target_(packed(choice.target)) {}

MavlinkLink::~MavlinkLink() { stop(); }

// The broadcast fields are written before the thread exists and only read after that, so they need
// no lock.
void MavlinkLink::start() {
  // Asked of the system once: a vehicle that answers a broadcast speaks from its own address.
  broadcast_ = choice_.listen == 0 && sender_.sendsToBroadcast(broadcastMask_);
  // The first heartbeat goes out before the thread starts, so that it comes before the first
  // frame: a vehicle hears of its ground station first.
  Clock::time_point firstBeat = Clock::now();
  // While listening for a vehicle there is nobody to send to yet: firstBeat stays at now, and
  // run() passes over each beat until heardVehicle() has given the sender a destination.
  if (sender_.answering()) {
    sendHeartbeat();
    firstBeat += kHeartbeat;
  }
  thread_ = std::thread([this, firstBeat] { run(firstBeat); });
}

void MavlinkLink::stop() {
  if (thread_.joinable()) {
    // Set before the wake, so that the woken thread finds it. Calling stop() again, or without
    // start(), does nothing, as the thread is not joinable then; the destructor relies on this.
    quit_ = true;
    wait_.wake();
    thread_.join();
  }
}

MavlinkIds MavlinkLink::target() const { return unpacked(target_.load()); }

bool MavlinkLink::sendNumbered(std::uint32_t id, const unsigned char* payload, std::size_t size,
                               bool last) {
  // The message is encoded inside the callback because its checksum, and its signature with a key,
  // cover the sequence number, which is known only there.
  return sequence_.send([&](std::uint8_t sequence) {
    unsigned char message[kMavlinkLongestFrame];
    const std::size_t bytes =
        encodeMessage(id, payload, size, choice_.own, sequence, message, signer_);
    return last ? sender_.sendLast(message, bytes) : sender_.send(message, bytes);
  });
}

bool MavlinkLink::put(const ChannelFrame& frame, ChannelMask fed, bool last) {
  unsigned char payload[kLongestFramePayload];
  const FrameMessage& message = *choice_.message;
  // The target is read anew for each frame, so a vehicle found during the run is addressed from
  // the next put() on. release() later works from taken_.
  const std::size_t size = message.encode(frame, channels_, fed, taken_, target(), payload);
  return sendNumbered(message.id, payload, size, last);
}

bool MavlinkLink::release() {
  if (taken_ == kNoChannels) {
    return true;  // another ground station may hold what this run never took
  }
  unsigned char payload[kLongestFramePayload];
  const FrameMessage& message = *choice_.message;
  return sendNumbered(message.id, payload, message.release(taken_, target(), payload), true);
}

void MavlinkLink::sayWhatGoesOut() const {
  const FrameMessage& message = *choice_.message;
  char to[48];
  if (choice_.targetGiven) {
    std::snprintf(to, sizeof to, "%u/%u", number(choice_.target.system),
                  number(choice_.target.component));
  } else {
    std::snprintf(to, sizeof to, "the vehicle that answers, else %u/%u",
                  number(choice_.target.system), number(choice_.target.component));
  }
  sayLine(ConsoleStream::Output, "MAVLink %s from %u/%u to %s, and a heartbeat a second",
          nameOf(message), number(choice_.own.system), number(choice_.own.component), to);
  const char* leftOut = message.leftOut(channels_);
  if (*leftOut != '\0') {
    sayLine(ConsoleStream::Output, "%s carries no %s: they are not sent", nameOf(message), leftOut);
  }
}

// Called once from start() before the thread exists, and on the link's thread afterwards;
// sequence_ keeps its number apart from those of the frames.
void MavlinkLink::sendHeartbeat() {
  unsigned char payload[kHeartbeatLength];
  writeHeartbeat(Heartbeat{}, payload);
  sequence_.send([&](std::uint8_t sequence) {
    unsigned char message[kMavlinkLongestFrame];
    const std::size_t size = encodeMessage(kHeartbeatId, payload, sizeof payload, choice_.own,
                                           sequence, message, signer_);
    return sender_.sendAside(message, size);  // one that fails is told by the frames' failures
  });
}

void MavlinkLink::run(Clock::time_point nextBeat) {
  unsigned char data[kMavlinkLongestFrame];
  while (!quit_) {
    const Clock::time_point now = Clock::now();
    if (now >= nextBeat) {
      if (sender_.answering()) {
        sendHeartbeat();
      }
      // The beat moves on even when none was sent: left in the past, it would make the wait below
      // 0 ms and the loop would spin.
      nextBeat = nextSlot(nextBeat, Clock::duration(kHeartbeat), now);
    }
    // Looked at once a pass, so the line can come up to about a beat late: last heard at 10.2 s,
    // with passes at 13.0 and 14.0, it is said at 14.0. The flag keeps it to one line until
    // heardVehicle() clears it.
    if (vehicleKnown_ && !vehicleSilent_ && now - vehicleHeard_ >= kSilence) {
      vehicleSilent_ = true;
      sayLine(ConsoleStream::Output, "MAVLink vehicle %u/%u is silent: no heartbeat for %lld s",
              number(vehicle_.system), number(vehicle_.component),
              static_cast<long long>(kSilence.count()));
    }
    refusals_.sayDue(now);
    std::string why;
    // keepAheadSaid_ is tested last, so the reservation is still tried on each pass after a
    // failure; only the line is held back.
    if (signer_ != nullptr && !signer_->clock().keepAhead(why) && !keepAheadSaid_) {
      keepAheadSaid_ = true;  // the run goes on signing; a later run may then start lower
      sayLine(ConsoleStream::Error, "Cannot keep the MAVLink signing time ahead: %s", why.c_str());
    }
    // Rounded up, since 0.4 ms cut down to 0 would have the loop spin until the beat is due. A
    // beat already overdue gives a negative time, raised to 0.
    const auto untilBeat = std::chrono::ceil<std::chrono::milliseconds>(nextBeat - now);
    if (wait_.wait(static_cast<int>(std::max<std::int64_t>(untilBeat.count(), 0))) !=
        SocketWait::Woken::Datagram) {
      continue;
    }
    std::size_t size = 0;
    SenderId from;
    // Empties the socket before the next wait; quit_ is tested between datagrams so that steady
    // traffic cannot hold up stop().
    while (!quit_ &&
           receiveDatagram(sender_.socket(), data, sizeof data, size, from.address, from.port)) {
      take(data, size, from, Clock::now());
    }
  }
  refusals_.finish(Clock::now());
}

bool MavlinkLink::fromVehicle(SenderId from) const {
  if (choice_.listen != 0) {
    return choice_.vehicle == 0 || from.address == choice_.vehicle;
  }
  // Only addresses are compared, never ports. For a broadcast destination the network part
  // decides: with a 24-bit mask, a sender whose first three bytes match is taken whatever its last
  // one is.
  const std::uint32_t destination = sender_.address();
  return from.address == destination ||
         (broadcast_ && (from.address & broadcastMask_) == (destination & broadcastMask_));
}

void MavlinkLink::take(const unsigned char* data, std::size_t size, SenderId from,
                       Clock::time_point now) {
  if (!fromVehicle(from)) {
    refusals_.refused(from, now, "not the vehicle's address");
    return;
  }
  // Must come before the loop, which reads up to size bytes: run()'s buffer holds no more than
  // kMavlinkLongestFrame.
  if (size > kMavlinkLongestFrame) {
    refusals_.refused(from, now, "%llu bytes, no MAVLink message",
                      static_cast<unsigned long long>(size));
    return;
  }
  // Routers pack several messages into one datagram: each is read in turn.
  for (std::size_t at = 0; at < size;) {
    MavlinkMessage message;
    std::size_t used = 0;
    switch (decodeMavlink(data + at, size - at, message, used)) {
      // Without a message here there is no length to step over, so the rest of the datagram is
      // dropped. The other cases cost one message at most: after an unsigned heartbeat of 21 bytes
      // in a datagram of 60, reading goes on at 21 with 39 left.
      case MavlinkRead::NotMavlink:
        refusals_.refused(from, now, "%llu bytes, no MAVLink message",
                          static_cast<unsigned long long>(size - at));
        return;
      case MavlinkRead::BadChecksum:
        refusals_.refused(from, now, "a MAVLink message whose checksum does not hold");
        break;
      case MavlinkRead::Unknown:
        // A vehicle's telemetry, which this program does not read; its signature is checked all
        // the same, so that replays are known.
        signedWithTheKey(data + at, used, from, now);
        break;
      case MavlinkRead::Message: {
        if (!signedWithTheKey(data + at, used, from, now)) {
          break;
        }
        // A vehicle's autopilot; a ground station, a camera or a gimbal beside it is none.
        const Heartbeat heartbeat = readHeartbeat(message);
        // vehicleKnown_ is never cleared, so the first vehicle accepted stays the run's, even
        // while silent: another's heartbeats neither replace it nor put off the silence line.
        if (message.id == kHeartbeatId && heartbeat.type != kTypeGcs &&
            heartbeat.autopilot != kAutopilotInvalid &&
            (!vehicleKnown_ || message.from == vehicle_)) {
          heardVehicle(message, from, now);
        }
        break;
      }
    }
    at += used;
  }
}

bool MavlinkLink::signedWithTheKey(const unsigned char* data, std::size_t used, SenderId from,
                                   Clock::time_point now) {
  if (signatures_ == nullptr) {
    return true;
  }
  switch (signatures_->check(data, used)) {
    case Signature::Good:
      return true;
    case Signature::Unsigned:
      refusals_.refused(from, now, "an unsigned MAVLink message");
      break;
    case Signature::Forged:
      refusals_.refused(from, now, "a MAVLink message signed with another key, or changed");
      break;
    case Signature::Replayed:
      refusals_.refused(from, now, "a MAVLink message signed at a time already taken, a replay");
      break;
    case Signature::Old:
      refusals_.refused(from, now, "a MAVLink message signed over a minute before this clock");
      break;
  }
  return false;
}

void MavlinkLink::heardVehicle(const MavlinkMessage& message, SenderId from,
                               Clock::time_point now) {
  // These three compare the message with what was known before it, so they are worked out before
  // the fields below are overwritten.
  const bool first = !vehicleKnown_;
  const bool again = !first && vehicleSilent_;
  // Listening, the stream goes where the vehicle speaks from: a restart or a router's new port
  // takes it there.
  const bool moved = !first && choice_.listen != 0 && from != vehicleFrom_;
  vehicleKnown_ = true;
  vehicle_ = message.from;
  vehicleFrom_ = from;
  vehicleHeard_ = now;
  vehicleSilent_ = false;
  char text[kSourceTextSize];
  sourceText(from, text);
  if (moved) {
    // Changed under sequence_, so that the destination does not move in the middle of a frame's
    // send. The heartbeat follows outside this call, as it goes through sequence_ itself. A silent
    // vehicle that returns from a new place gets this line alone, not the "again" one.
    sequence_.alone([this, from] { sender_.answer(from); });
    sayLine(ConsoleStream::Output,
            "MAVLink vehicle %u/%u answers from %s now: the stream goes there",
            number(vehicle_.system), number(vehicle_.component), text);
    sendHeartbeat();
    return;
  }
  if (again) {
    sayLine(ConsoleStream::Output, "MAVLink vehicle %u/%u answers again", number(vehicle_.system),
            number(vehicle_.component));
  }
  if (!first) {
    return;
  }
  const Heartbeat heartbeat = readHeartbeat(message);
  char type[32];
  char autopilot[32];
  typeName(heartbeat.type, type, sizeof type);
  autopilotName(heartbeat.autopilot, autopilot, sizeof autopilot);
  if (!choice_.targetGiven) {
    target_ = packed(message.from);
  }
  // True only while listening, before the first vehicle. Otherwise the stream keeps the
  // destination it was given, a broadcast address included, and just the target ids may change.
  if (!sender_.answering()) {
    sequence_.alone([this, from] { sender_.answer(from); });
    sayLine(ConsoleStream::Output, "MAVLink vehicle %u/%u answers from %s: %s, %s",
            number(vehicle_.system), number(vehicle_.component), text, type, autopilot);
    sendHeartbeat();  // so that it hears of the ground station at once
    return;
  }
  sayLine(ConsoleStream::Output, "MAVLink vehicle %u/%u answers: %s, %s", number(vehicle_.system),
          number(vehicle_.component), type, autopilot);
}

}  // namespace joystick_udp
