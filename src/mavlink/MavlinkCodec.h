#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace joystick_udp {

// MAVLink 2 on the wire: the frame around a message's payload, its checksum, and the reading of
// the messages that a peer sent, in MAVLink 2 or MAVLink 1, one a datagram or several packed into
// one. No sockets and no console, so the sender, the monitor, the tests and the fuzzer share it.
//
// A frame is the start marker 0xFD, the payload's length, two flag bytes, the sequence number,
// the sender's system and component ids, the message id (24 bits, least significant first), the
// payload, and a CRC-16/MCRF4XX over everything after the marker, then over the message's
// CRC_EXTRA; a signed frame carries 13 bytes more. The payload goes out without its trailing
// zeros (never its first byte), and is read back filled with zeros to its full length.

inline constexpr std::uint8_t kMavlinkStart = 0xFD;
inline constexpr std::size_t kMavlinkHeaderBytes = 10;
inline constexpr std::size_t kMavlinkChecksumBytes = 2;
inline constexpr std::size_t kMavlinkSignatureBytes = 13;
inline constexpr std::size_t kMavlinkLongestPayload = 255;
inline constexpr std::size_t kMavlinkLongestFrame =
    kMavlinkHeaderBytes + kMavlinkLongestPayload + kMavlinkChecksumBytes + kMavlinkSignatureBytes;
inline constexpr std::uint8_t kMavlinkSigned = 0x01;  // the incompatibility flag of a signature
// MAVLink 1: the marker 0xFE, the length, the sequence number, the ids, a one-byte message id,
// the payload and the checksum, as over MAVLink 2's.
inline constexpr std::uint8_t kMavlink1Start = 0xFE;
inline constexpr std::size_t kMavlink1HeaderBytes = 6;

// Who sends a message, or whom it is for: a system id and a component id.
struct MavlinkIds {
  std::uint8_t system = 0;
  std::uint8_t component = 0;
  bool operator==(const MavlinkIds& other) const {
    return system == other.system && component == other.component;
  }
  bool operator!=(const MavlinkIds& other) const { return !(*this == other); }
};

// CRC-16/MCRF4XX (X.25): from 0xFFFF, reflected polynomial 0x1021, no final xor.
std::uint16_t mavlinkCrc(const unsigned char* data, std::size_t size, std::uint16_t crc = 0xFFFF);

class MavlinkSigner;

// Writes one message of a kind this program knows (messageForm(), whose CRC_EXTRA it takes) with
// its frame to out, which holds kMavlinkHeaderBytes + size + kMavlinkChecksumBytes bytes at least,
// and kMavlinkSignatureBytes more with a signer, which signs it; returns the frame's size. size is
// the payload's full length, at most kMavlinkLongestPayload.
std::size_t encodeMessage(std::uint32_t messageId, const unsigned char* payload, std::size_t size,
                          MavlinkIds from, std::uint8_t sequence, unsigned char* out,
                          MavlinkSigner* signer = nullptr);

// One message as read from a datagram, its payload filled with zeros to its full length.
struct MavlinkMessage {
  std::uint32_t id = 0;
  MavlinkIds from;
  std::uint8_t sequence = 0;
  std::uint8_t version = 2;  // 1 for a MAVLink 1 frame
  std::size_t length = 0;    // as it came, before the filling
  std::array<unsigned char, kMavlinkLongestPayload> payload{};
};

// What bytes are: a message whose checksum holds (Message), one of a message this program does
// not know, whose checksum it cannot check (Unknown), one whose checksum does not hold
// (BadChecksum), or no MAVLink frame, whole (NotMavlink). They may be anything a network peer
// sent; nothing past size is read.
enum class MavlinkRead { Message, Unknown, BadChecksum, NotMavlink };

// The message that starts data, of size bytes at most (a datagram of several packed together
// holds the next one right after it); used is the bytes it takes, 0 for NotMavlink.
MavlinkRead decodeMavlink(const unsigned char* data, std::size_t size, MavlinkMessage& message,
                          std::size_t& used);
// A datagram that is one message, whole and alone: NotMavlink for anything else.
MavlinkRead decodeMavlink(const unsigned char* data, std::size_t size, MavlinkMessage& message);

}  // namespace joystick_udp
