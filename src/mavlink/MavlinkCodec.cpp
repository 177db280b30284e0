/*
 * Turns payloads into MAVLink 2 frames and datagram bytes back into messages. Encoding trims the
 * payload, writes header and checksum, and lets a signer add its part last. Decoding picks a
 * Framing by the first byte, checks that the whole frame fits in the data, copies the fields out
 * and only then tests the checksum. Both directions take CRC_EXTRA from messageForm(), so a
 * message without an entry there can be neither sent nor verified. A signature is measured here
 * but not verified.
 */
#include "mavlink/MavlinkCodec.h"

#include <algorithm>
#include <cstring>

#include "mavlink/MavlinkMessages.h"
#include "mavlink/MavlinkSigner.h"

namespace joystick_udp {

namespace {

// The checksum's step for each byte that meets its low byte, worked out once: MAVLink's own
// bytewise step (X.25, CRC-16/MCRF4XX), then a lookup and two operations a byte.
struct CrcSteps {
  constexpr CrcSteps() : steps() {
    for (unsigned byte = 0; byte < 256; ++byte) {
      auto t = static_cast<std::uint8_t>(byte);
      t = static_cast<std::uint8_t>(t ^ (t << 4));
      steps[byte] = static_cast<std::uint16_t>((t << 8) ^ (t << 3) ^ (t >> 4));
    }
  }
  std::uint16_t steps[256];
};
constexpr CrcSteps kCrcSteps;

}  // namespace

// The result can be passed back in as crc to go on over further bytes, which is how CRC_EXTRA is
// added after a frame without copying the two together.
std::uint16_t mavlinkCrc(const unsigned char* data, std::size_t size, std::uint16_t crc) {
  for (std::size_t i = 0; i < size; ++i) {
    crc = static_cast<std::uint16_t>((crc >> 8) ^ kCrcSteps.steps[(data[i] ^ crc) & 0xFF]);
  }
  return crc;
}

std::size_t encodeMessage(std::uint32_t messageId, const unsigned char* payload, std::size_t size,
                          MavlinkIds from, std::uint8_t sequence, unsigned char* out,
                          MavlinkSigner* signer) {
  // The result is used without a null check, so messageId must be one that messageForm() knows.
  const std::uint8_t crcExtra = messageForm(messageId)->crcExtra;
  std::size_t sent = std::min(size, kMavlinkLongestPayload);
  // A payload of 5, 0, 7, 0, 0 goes out as three bytes, and one of zeros alone as a single zero. A
  // size of 0 stays 0.
  while (sent > 1 && payload[sent - 1] == 0) {
    --sent;
  }
  out[0] = kMavlinkStart;
  out[1] = static_cast<unsigned char>(sent);
  // Set before the checksum is worked out, because the checksum covers this byte.
  out[2] = signer != nullptr ? kMavlinkSigned : 0;
  out[3] = 0;
  out[4] = sequence;
  out[5] = from.system;
  out[6] = from.component;
  out[7] = static_cast<unsigned char>(messageId & 0xFF);
  out[8] = static_cast<unsigned char>((messageId >> 8) & 0xFF);
  out[9] = static_cast<unsigned char>((messageId >> 16) & 0xFF);
  std::memcpy(out + kMavlinkHeaderBytes, payload, sent);
  std::uint16_t crc = mavlinkCrc(out + 1, kMavlinkHeaderBytes - 1 + sent);
  crc = mavlinkCrc(&crcExtra, 1, crc);
  out[kMavlinkHeaderBytes + sent] = static_cast<unsigned char>(crc & 0xFF);
  out[kMavlinkHeaderBytes + sent + 1] = static_cast<unsigned char>(crc >> 8);
  const std::size_t length = kMavlinkHeaderBytes + sent + kMavlinkChecksumBytes;
  // The signer runs last because a MAVLink 2 signature also covers the checksum.
  return signer != nullptr ? signer->sign(out, length) : length;
}

namespace {

// The message's checksum, over the bytes after the marker up to the payload's end, then its
// CRC_EXTRA: Message, BadChecksum, or Unknown for a message this program does not know.
MavlinkRead checked(const unsigned char* data, std::size_t headerBytes,
                    const MavlinkMessage& message) {
  // Reads message.id and message.length, so both must be set already. The caller has also made
  // sure that the two checksum bytes lie inside the data.
  const MessageForm* form = messageForm(message.id);
  if (form == nullptr) {
    return MavlinkRead::Unknown;
  }
  std::uint16_t crc = mavlinkCrc(data + 1, headerBytes - 1 + message.length);
  crc = mavlinkCrc(&form->crcExtra, 1, crc);
  const std::size_t at = headerBytes + message.length;
  const auto sent = static_cast<std::uint16_t>(data[at] | data[at + 1] << 8);
  return crc == sent ? MavlinkRead::Message : MavlinkRead::BadChecksum;
}

void takePayload(const unsigned char* payload, std::size_t length, MavlinkMessage& message) {
  message.length = length;
  // The caller may reuse one message for many frames; without this, bytes of a longer earlier
  // payload would show through behind a shorter one. length comes from a single byte, so it cannot
  // exceed the 255 bytes of the array.
  message.payload.fill(0);
  std::memcpy(message.payload.data(), payload, length);
}

}  // namespace

namespace {

// Where each version's header holds its fields.
struct Framing {
  std::uint8_t start;
  std::size_t headerBytes;
  std::size_t sequenceAt;
  // The component id is read from the byte right after this one.
  std::size_t systemAt;
  std::size_t idAt;
  std::size_t idBytes;
};
constexpr Framing kOne{kMavlink1Start, kMavlink1HeaderBytes, 2, 3, 5, 1};
constexpr Framing kTwo{kMavlinkStart, kMavlinkHeaderBytes, 4, 5, 7, 3};

}  // namespace

MavlinkRead decodeMavlink(const unsigned char* data, std::size_t size, MavlinkMessage& message,
                          std::size_t& used) {
  used = 0;
  if (size < 1 || (data[0] != kOne.start && data[0] != kTwo.start)) {
    return MavlinkRead::NotMavlink;
  }
  const Framing& framing = data[0] == kOne.start ? kOne : kTwo;
  // The shortest frames are 8 bytes in MAVLink 1 and 12 in MAVLink 2. An incompatibility flag
  // other than the signature's may change the frame's layout, so MAVLink requires such a frame to
  // be dropped.
  if (size < framing.headerBytes + kMavlinkChecksumBytes ||
      (&framing == &kTwo && (data[2] & ~kMavlinkSigned) != 0)) {
    return MavlinkRead::NotMavlink;
  }
  const std::size_t length = data[1];
  const bool signature = &framing == &kTwo && (data[2] & kMavlinkSigned) != 0;
  // A MAVLink 2 payload of 9 bytes makes 10 + 9 + 2 = 21 bytes, or 34 with a signature. No payload
  // byte is touched until size is known to cover this.
  const std::size_t whole = framing.headerBytes + length + kMavlinkChecksumBytes +
                            (signature ? kMavlinkSignatureBytes : 0);
  if (size < whole) {
    return MavlinkRead::NotMavlink;
  }
  message.id = 0;
  for (std::size_t i = 0; i < framing.idBytes; ++i) {
    message.id |= static_cast<std::uint32_t>(data[framing.idAt + i]) << (8 * i);
  }
  message.from = {data[framing.systemAt], data[framing.systemAt + 1]};
  message.sequence = data[framing.sequenceAt];
  message.version = &framing == &kTwo ? 2 : 1;
  takePayload(data + framing.headerBytes, length, message);
  // Set before the checksum is tested, so after BadChecksum or Unknown the caller can still step
  // over the frame to the next one.
  used = whole;
  return checked(data, framing.headerBytes, message);
}

MavlinkRead decodeMavlink(const unsigned char* data, std::size_t size, MavlinkMessage& message) {
  std::size_t used = 0;
  const MavlinkRead read = decodeMavlink(data, size, message, used);
  // Bytes left over after a good frame also give NotMavlink, although message has been filled in
  // by then.
  return used == size ? read : MavlinkRead::NotMavlink;
}

}  // namespace joystick_udp
