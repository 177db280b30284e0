#include "sender/MavlinkLink.h"

#include <algorithm>
#include <cinttypes>

#include "console/Console.h"
#include "mavlink/MavlinkMessages.h"
#include "net/DatagramSocket.h"
#include "net/UdpSender.h"
#include "pacing/Slots.h"

namespace {

std::uint16_t packed(MavlinkIds ids) {
  return static_cast<std::uint16_t>(ids.system << 8 | ids.component);
}

MavlinkIds unpacked(std::uint16_t ids) {
  return {static_cast<std::uint8_t>(ids >> 8), static_cast<std::uint8_t>(ids & 0xFF)};
}

const char* nameOf(MavlinkChoice::Message message) {
  return message == MavlinkChoice::Message::Override ? "RC_CHANNELS_OVERRIDE" : "MANUAL_CONTROL";
}

}  // namespace

MavlinkLink::MavlinkLink(UdpSender& sender, const MavlinkChoice& choice, int channels)
    : sender_(sender),
      choice_(choice),
      channels_(channels),
      wait_(sender.socket()),
      target_(packed(choice.target)) {}

MavlinkLink::~MavlinkLink() { stop(); }

void MavlinkLink::start() {
  // The first heartbeat goes out before the thread starts, so that it comes before the first
  // frame: a vehicle hears of its ground station first.
  Clock::time_point firstBeat = Clock::now();
  if (sender_.answering()) {
    sendHeartbeat();
    firstBeat += kHeartbeat;
  }
  thread_ = std::thread([this, firstBeat] { run(firstBeat); });
}

void MavlinkLink::stop() {
  if (thread_.joinable()) {
    quit_ = true;
    wait_.wake();
    thread_.join();
  }
}

MavlinkIds MavlinkLink::target() const { return unpacked(target_.load()); }

std::size_t MavlinkLink::encode(const ChannelFrame& frame, unsigned char* out) {
  if (choice_.message == MavlinkChoice::Message::ManualControl) {
    unsigned char payload[kManualControlLength];
    writeManualControl(manualControlOf(frame, channels_, target().system), payload);
    return encodeMavlink(kManualControlId, messageForm(kManualControlId)->crcExtra, payload,
                         sizeof payload, choice_.own, nextSequence(), out);
  }
  unsigned char payload[kOverrideLength];
  writeOverride(overrideOf(frame, channels_, target()), payload);
  return encodeMavlink(kOverrideId, messageForm(kOverrideId)->crcExtra, payload, sizeof payload,
                       choice_.own, nextSequence(), out);
}

std::size_t MavlinkLink::encodeRelease(unsigned char* out) {
  if (choice_.message == MavlinkChoice::Message::ManualControl) {
    return 0;
  }
  unsigned char payload[kOverrideLength];
  writeOverride(releaseOf(channels_, target()), payload);
  return encodeMavlink(kOverrideId, messageForm(kOverrideId)->crcExtra, payload, sizeof payload,
                       choice_.own, nextSequence(), out);
}

void MavlinkLink::sayWhatGoesOut() const {
  const bool manual = choice_.message == MavlinkChoice::Message::ManualControl;
  char to[48];
  if (choice_.targetGiven) {
    std::snprintf(to, sizeof to, "%u/%u", static_cast<unsigned>(choice_.target.system),
                  static_cast<unsigned>(choice_.target.component));
  } else {
    std::snprintf(to, sizeof to, "the vehicle that answers, else %u/%u",
                  static_cast<unsigned>(choice_.target.system),
                  static_cast<unsigned>(choice_.target.component));
  }
  printLine(ConsoleStream::Output, "MAVLink %s from %u/%u to %s, and a heartbeat a second",
            nameOf(choice_.message), static_cast<unsigned>(choice_.own.system),
            static_cast<unsigned>(choice_.own.component), to);
  const char* leftOut = manual ? leftOutOfManualControl(channels_) : leftOutOfOverride(channels_);
  if (*leftOut != '\0') {
    printLine(ConsoleStream::Output, "%s carries no %s: they are not sent", nameOf(choice_.message),
              leftOut);
  }
}

void MavlinkLink::sendHeartbeat() {
  unsigned char payload[kHeartbeatLength];
  writeHeartbeat(Heartbeat{}, payload);
  unsigned char message[kMavlinkLongestFrame];
  const std::size_t size = encodeMavlink(kHeartbeatId, messageForm(kHeartbeatId)->crcExtra, payload,
                                         sizeof payload, choice_.own, nextSequence(), message);
  sender_.sendAside(message, size);  // a heartbeat that fails is told by the frames' failures
}

void MavlinkLink::run(Clock::time_point nextBeat) {
  unsigned char data[kMavlinkLongestFrame];
  while (!quit_) {
    const Clock::time_point now = Clock::now();
    if (now >= nextBeat) {
      if (sender_.answering()) {
        sendHeartbeat();
      }
      nextBeat = nextSlot(nextBeat, Clock::duration(kHeartbeat), now);
    }
    if (vehicleKnown_ && !vehicleSilent_ && now - vehicleHeard_ >= kSilence) {
      vehicleSilent_ = true;
      printLine(ConsoleStream::Output, "MAVLink vehicle %u/%u is silent: no heartbeat for %lld s",
                static_cast<unsigned>(vehicle_.system), static_cast<unsigned>(vehicle_.component),
                static_cast<long long>(kSilence.count()));
    }
    if (refusals_.countDue(now)) {
      printLine(ConsoleStream::Error, "Not taken: %llu more datagram(s)",
                static_cast<unsigned long long>(refusals_.takeCount(now)));
    }
    const auto untilBeat = std::chrono::ceil<std::chrono::milliseconds>(nextBeat - now);
    if (wait_.wait(static_cast<int>(std::max<std::int64_t>(untilBeat.count(), 0))) !=
        SocketWait::Woken::Datagram) {
      continue;
    }
    std::size_t size = 0;
    SenderId from;
    while (!quit_ &&
           receiveDatagram(sender_.socket(), data, sizeof data, size, from.address, from.port)) {
      take(data, size, from, Clock::now());
    }
  }
  if (refusals_.untold() > 0) {
    printLine(ConsoleStream::Error, "Not taken: %llu more datagram(s)",
              static_cast<unsigned long long>(refusals_.takeCount(Clock::now())));
  }
}

void MavlinkLink::refuse(const char* what, SenderId from, std::size_t size, Clock::time_point now) {
  if (!refusals_.full(now)) {
    return;
  }
  char text[kSourceTextSize];
  sourceText(from, text);
  if (size > 0) {
    printLine(ConsoleStream::Error, "Not taken from %s: %llu bytes, %s", text,
              static_cast<unsigned long long>(size), what);
  } else {
    printLine(ConsoleStream::Error, "Not taken from %s: %s", text, what);
  }
}

void MavlinkLink::take(const unsigned char* data, std::size_t size, SenderId from,
                       Clock::time_point now) {
  const bool answering = sender_.answering();
  if (answering && choice_.listen == 0 && from.address != sender_.address()) {
    refuse("not the vehicle's address", from, 0, now);
    return;
  }
  if (!answering && choice_.vehicle != 0 && from.address != choice_.vehicle) {
    refuse("not the vehicle's address", from, 0, now);
    return;
  }
  MavlinkMessage message;
  switch (size > kMavlinkLongestFrame ? MavlinkRead::NotMavlink
                                      : decodeMavlink(data, size, message)) {
    case MavlinkRead::NotMavlink:
      refuse("no MAVLink 2 message", from, size, now);
      return;
    case MavlinkRead::BadChecksum:
      refuse("a MAVLink message whose checksum does not hold", from, 0, now);
      return;
    case MavlinkRead::Unknown:
      return;  // a vehicle's telemetry, which this program does not read
    case MavlinkRead::Message:
      break;
  }
  // A vehicle's autopilot; a ground station, a camera or a gimbal beside it is none.
  const Heartbeat heartbeat = readHeartbeat(message);
  if (message.id == kHeartbeatId && heartbeat.type != kTypeGcs &&
      heartbeat.autopilot != kAutopilotInvalid && (!vehicleKnown_ || message.from == vehicle_)) {
    heardVehicle(message, from, now);
  }
}

void MavlinkLink::heardVehicle(const MavlinkMessage& message, SenderId from,
                               Clock::time_point now) {
  const bool first = !vehicleKnown_;
  const bool again = !first && vehicleSilent_;
  vehicleKnown_ = true;
  vehicle_ = message.from;
  vehicleHeard_ = now;
  vehicleSilent_ = false;
  if (again) {
    printLine(ConsoleStream::Output, "MAVLink vehicle %u/%u answers again",
              static_cast<unsigned>(vehicle_.system), static_cast<unsigned>(vehicle_.component));
  }
  if (!first) {
    return;
  }
  const Heartbeat heartbeat = readHeartbeat(message);
  char type[32];
  char autopilot[32];
  describeType(heartbeat.type, type, sizeof type);
  describeAutopilot(heartbeat.autopilot, autopilot, sizeof autopilot);
  if (!choice_.targetGiven) {
    target_ = packed(message.from);
  }
  if (!sender_.answering()) {
    char text[kSourceTextSize];
    sourceText(from, text);
    sender_.answer(from);
    printLine(ConsoleStream::Output, "MAVLink vehicle %u/%u answers from %s: %s, %s",
              static_cast<unsigned>(vehicle_.system), static_cast<unsigned>(vehicle_.component),
              text, type, autopilot);
    sendHeartbeat();  // so that it hears of the ground station at once
    return;
  }
  printLine(ConsoleStream::Output, "MAVLink vehicle %u/%u answers: %s, %s",
            static_cast<unsigned>(vehicle_.system), static_cast<unsigned>(vehicle_.component), type,
            autopilot);
}
