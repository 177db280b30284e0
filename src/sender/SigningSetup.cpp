/*
 * Gives a MAVLink vehicle the signing key over UDP or TCP, and succeeds only once the vehicle is
 * heard signing with it. setUpSigning starts the clock, opens one of the two links and passes it
 * to setUp, which finds the vehicle, sends the key and then listens for the proof. Both waits run
 * through await, which keeps heartbeats going out while takeMessages cuts the incoming bytes into
 * messages. One sequence counter and one clock serve the whole exchange.
 */
#include "sender/SigningSetup.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "console/Console.h"
#include "keys/Crypto.h"
#include "keys/Key.h"
#include "mavlink/MavlinkClock.h"
#include "mavlink/MavlinkCodec.h"
#include "mavlink/MavlinkMessages.h"
#include "mavlink/MavlinkSignatures.h"
#include "net/AddressLookup.h"
#include "net/SocketPlatform.h"
#include "net/SocketWait.h"
#include "net/TcpConnection.h"
#include "net/UdpSender.h"

namespace joystick_udp {

namespace {

using Clock = std::chrono::steady_clock;

// How long each step waits for the vehicle.
constexpr std::chrono::seconds kPatience{5};

using Take = std::function<void(const unsigned char* message, std::size_t size,
                                const MavlinkMessage& decoded)>;

// The link to the vehicle, UDP or TCP: messages out, and each whole one that comes back.
class SetupLink {
 public:
  virtual ~SetupLink() = default;
  virtual bool send(const unsigned char* data, std::size_t size) = 0;
  // Gives take every message that comes within timeoutMs.
  virtual void receive(int timeoutMs, const Take& take) = 0;
};

// Each message of the bytes at data, as many as are whole; returns the bytes used.
std::size_t takeMessages(const unsigned char* data, std::size_t size, const Take& take) {
  std::size_t at = 0;
  while (at < size) {
    MavlinkMessage message;
    std::size_t used = 0;
    const MavlinkRead read = decodeMavlink(data + at, size - at, message, used);
    if (read == MavlinkRead::NotMavlink) {
      return at;  // a message begun, or bytes that are none: the caller decides
    }
    // Anything else that was read is stepped over below without reaching take.
    if (read == MavlinkRead::Message) {
      take(data + at, used, message);
    }
    at += used;
  }
  return at;
}

// Each datagram is parsed by itself, so a message cut off at its end is dropped, not joined to the
// next one. The sender must outlive the link.
class UdpLink final : public SetupLink {
 public:
  explicit UdpLink(UdpSender& sender) : sender_(sender), wait_(sender.socket()) {}
  bool send(const unsigned char* data, std::size_t size) override {
    return sender_.send(data, size);
  }
  void receive(int timeoutMs, const Take& take) override {
    if (wait_.wait(timeoutMs) != SocketWait::Woken::Datagram) {
      return;
    }
    unsigned char data[kMavlinkLongestFrame * 4];
    std::size_t size = 0;
    SenderId from;
    while (receiveDatagram(sender_.socket(), data, sizeof data, size, from.address, from.port)) {
      // A datagram from another host is ignored, as is one longer than the buffer. The port is not
      // compared, so a reply from another port still counts.
      if (from.address == sender_.address() && size <= sizeof data) {
        takeMessages(data, size, take);
      }
    }
  }

 private:
  UdpSender& sender_;
  SocketWait wait_;
};

// TCP may split a message anywhere, so the bytes of an unfinished one stay at the front of
// buffer_, held_ of them, until a later receive completes it.
class TcpLink final : public SetupLink {
 public:
  explicit TcpLink(TcpConnection& connection) : connection_(connection) {}
  bool send(const unsigned char* data, std::size_t size) override {
    return connection_.send(data, size, 1000);
  }
  void receive(int timeoutMs, const Take& take) override {
    std::size_t got = 0;
    if (!connection_.receive(buffer_ + held_, sizeof buffer_ - held_, got, timeoutMs)) {
      return;
    }
    held_ += got;
    // The stream holds messages back to back; bytes that begin none are passed over.
    std::size_t at = 0;
    while (at < held_) {
      const std::size_t used = takeMessages(buffer_ + at, held_ - at, take);
      at += used;
      // A start byte with less than a longest frame behind it may be a message still arriving;
      // with more behind it, it is stepped over as a stray byte. With two stray bytes and then 8
      // of a message, at stops at 2 and those 8 are kept.
      if (at < held_ && (buffer_[at] == kMavlinkStart || buffer_[at] == kMavlink1Start) &&
          held_ - at < kMavlinkLongestFrame) {
        break;  // the rest of it is still to come
      }
      at += at < held_ ? 1 : 0;
    }
    // What is left is always shorter than one longest frame, so the next receive has room in a
    // buffer of eight.
    std::copy(buffer_ + at, buffer_ + held_, buffer_);
    held_ -= at;
  }

 private:
  TcpConnection& connection_;
  unsigned char buffer_[kMavlinkLongestFrame * 8];
  std::size_t held_ = 0;
};

// For %u, which wants an unsigned: a uint8_t passed as it is would arrive as an int.
unsigned number(std::uint8_t id) { return static_cast<unsigned>(id); }

// Other ground stations send heartbeats too, and so do parts such as cameras that report no
// autopilot; neither can be given the key.
bool isVehicle(const MavlinkMessage& message) {
  if (message.id != kHeartbeatId) {
    return false;
  }
  const Heartbeat heartbeat = readHeartbeat(message);
  return heartbeat.type != kTypeGcs && heartbeat.autopilot != kAutopilotInvalid;
}

// Sends the ground station's heartbeat, signed or not.
void sendHeartbeat(SetupLink& link, const MavlinkIds& own, std::uint8_t& sequence) {
  unsigned char payload[kHeartbeatLength];
  writeHeartbeat(Heartbeat{}, payload);
  unsigned char message[kMavlinkLongestFrame];
  // encodeMessage fills the buffer and gives its length before send runs. A failed send is let go,
  // since await sends another heartbeat a second later.
  link.send(message,
            encodeMessage(kHeartbeatId, payload, sizeof payload, own, sequence++, message));
}

// Waits kPatience for heartbeats of a vehicle (of the target, once it is known), each given to
// heard, which returns true to end the wait; a heartbeat of the ground station's own goes out
// every second meanwhile. false at the end of the wait.
bool await(
    SetupLink& link, const MavlinkIds& own, std::uint8_t& sequence,
    const std::function<bool(const unsigned char*, std::size_t, const MavlinkMessage&)>& heard) {
  const Clock::time_point end = Clock::now() + kPatience;
  // Due at once, so the vehicle hears from the ground station before the first wait; in 5 s they
  // fall due at 0, 1, 2, 3 and 4 s.
  Clock::time_point beat = Clock::now();
  bool done = false;
  while (!done && Clock::now() < end) {
    if (Clock::now() >= beat) {
      sendHeartbeat(link, own, sequence);
      beat += std::chrono::seconds(1);
    }
    // Rounded up, so that 0.4 ms left waits 1 ms instead of spinning on waits of 0; a moment
    // already past gives 0, not a negative wait.
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(std::min(beat, end) - Clock::now());
    link.receive(static_cast<int>(std::max<std::int64_t>(left.count(), 0)),
                 [&](const unsigned char* message, std::size_t size, const MavlinkMessage& got) {
                   // One receive can bring several messages. Once done is set, heard is not called
                   // again, so what it stored for the caller stays that of the message that ended
                   // the wait.
                   done = done || (isVehicle(got) && heard(message, size, got));
                 });
  }
  return done;
}

// Runs the exchange on an open link and returns the exit status, 0 only for a vehicle heard
// signing with the key. Each of the two waits has its own kPatience, so a silent end can take
// about twice that.
int setUp(SetupLink& link, const Settings& settings, const Key& key, MavlinkClock& clock,
          const char* where) {
  const MavlinkChoice& choice = settings.mavlink;
  std::uint8_t sequence = 0;
  MavlinkIds target = choice.target;
  const bool found = await(link, choice.own, sequence,
                           [&](const unsigned char*, std::size_t, const MavlinkMessage& message) {
                             // Without a target given, the first vehicle heard becomes the target
                             // and ends the wait; with one, others are passed over until it
                             // speaks.
                             if (!choice.targetGiven) {
                               target = message.from;
                             }
                             return message.from == target;
                           });
  if (!found) {
    sayLine(ConsoleStream::Error, "No MAVLink vehicle %s within %lld s", where,
            static_cast<long long>(kPatience.count()));
    return 1;
  }
  unsigned char payload[kSetupSigningLength];
  const std::uint64_t timestamp = clock.next();
  writeSetupSigning(timestamp, target, key.bytes(), payload);
  unsigned char message[kMavlinkLongestFrame];
  const bool sent = link.send(message, encodeMessage(kSetupSigningId, payload, sizeof payload,
                                                     choice.own, sequence++, message));
  // Both buffers hold the key, so they are forgotten before the result is looked at, on a failed
  // send as well.
  forget(payload, sizeof payload);
  forget(message, sizeof message);
  if (!sent) {
    sayLine(ConsoleStream::Error, "Cannot send SETUP_SIGNING %s", where);
    return 1;
  }
  sayLine(ConsoleStream::Output,
          "Sent SETUP_SIGNING to MAVLink vehicle %u/%u: the key, and its signing time from %llu",
          number(target.system), number(target.component),
          static_cast<unsigned long long>(timestamp));
  MavlinkSignatures signatures(key, clock);
  Signature last = Signature::Unsigned;
  const bool signedWithTheKey =
      await(link, choice.own, sequence,
            [&](const unsigned char* bytes, std::size_t size, const MavlinkMessage& got) {
              if (got.from != target) {
                return false;
              }
              // A heartbeat that is not yet signed with the key does not end the wait, as it may
              // have left before the vehicle took the key. The latest result is kept to choose the
              // error text.
              last = signatures.check(bytes, size);
              return last == Signature::Good;
            });
  if (signedWithTheKey) {
    sayLine(ConsoleStream::Output,
            "MAVLink vehicle %u/%u answers signed with the key: signing is set up",
            number(target.system), number(target.component));
    return 0;
  }
  sayLine(ConsoleStream::Error, "MAVLink vehicle %u/%u %s", number(target.system),
          number(target.component),
          last == Signature::Forged
              ? "answers signed with another key: it kept its own (is it armed?)"
              : "still answers unsigned: it did not take the key (ArduPilot takes it only while "
                "disarmed, and on its first link)");
  return 1;
}

}  // namespace

int setUpSigning(const Settings& settings, const Key& key) {
  MavlinkClock clock;
  std::string why;
  // Comes before any link is opened, so that no key goes out when its signing time cannot be kept.
  if (!clock.start(key, why)) {
    sayLine(ConsoleStream::Error, "Cannot keep the MAVLink signing time of the key: %s",
            why.c_str());
    return 1;
  }
  // Worded to follow both "No MAVLink vehicle" and "Cannot send SETUP_SIGNING" in setUp's
  // messages.
  const std::string where = std::string("answered at ") + settings.address + ":" +
                            std::to_string(settings.port) +
                            (settings.setupSigningByTcp ? " (TCP)" : "");
  if (!settings.setupSigningByTcp) {
    UdpSender sender(settings.address, settings.port);
    if (!sender.usable()) {
      sayLine(ConsoleStream::Error, "%s", sender.failure().c_str());
      return 1;
    }
    UdpLink link(sender);
    return setUp(link, settings, key, clock, where.c_str());
  }
  std::uint32_t address = 0;
  const char* lookup = nullptr;
  // The TCP connection takes a numeric address, so the text is looked up here; UdpSender is given
  // the text itself.
  if (lookUpAddress(settings.address, address, lookup) != Lookup::Found) {
    sayLine(ConsoleStream::Error, "Invalid address: %s", settings.address);
    return 1;
  }
  TcpConnection connection;
  if (!connection.connect(address, settings.port, 5000, why)) {
    sayLine(ConsoleStream::Error, "Cannot connect to %s:%u: %s", settings.address,
            static_cast<unsigned>(settings.port), why.c_str());
    return 1;
  }
  TcpLink link(connection);
  return setUp(link, settings, key, clock, where.c_str());
}

}  // namespace joystick_udp
