#include "mavlink/MavlinkCodec.h"

#include <algorithm>
#include <cstring>

#include "mavlink/MavlinkMessages.h"

std::uint16_t mavlinkCrc(const unsigned char* data, std::size_t size, std::uint16_t crc) {
  for (std::size_t i = 0; i < size; ++i) {
    std::uint8_t t = static_cast<std::uint8_t>(data[i] ^ (crc & 0xFF));
    t = static_cast<std::uint8_t>(t ^ (t << 4));
    crc = static_cast<std::uint16_t>((crc >> 8) ^ (t << 8) ^ (t << 3) ^ (t >> 4));
  }
  return crc;
}

std::size_t encodeMavlink(std::uint32_t messageId, std::uint8_t crcExtra,
                          const unsigned char* payload, std::size_t size, MavlinkIds from,
                          std::uint8_t sequence, unsigned char* out) {
  std::size_t sent = std::min(size, kMavlinkLongestPayload);
  while (sent > 1 && payload[sent - 1] == 0) {
    --sent;
  }
  out[0] = kMavlinkStart;
  out[1] = static_cast<unsigned char>(sent);
  out[2] = 0;  // no signature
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
  return kMavlinkHeaderBytes + sent + kMavlinkChecksumBytes;
}

MavlinkRead decodeMavlink(const unsigned char* data, std::size_t size, MavlinkMessage& message) {
  if (size < kMavlinkHeaderBytes + kMavlinkChecksumBytes || data[0] != kMavlinkStart ||
      (data[2] & ~kMavlinkSigned) != 0) {
    return MavlinkRead::NotMavlink;
  }
  const std::size_t length = data[1];
  const std::size_t signature = (data[2] & kMavlinkSigned) != 0 ? kMavlinkSignatureBytes : 0;
  if (size != kMavlinkHeaderBytes + length + kMavlinkChecksumBytes + signature) {
    return MavlinkRead::NotMavlink;
  }
  message.id = static_cast<std::uint32_t>(data[7] | data[8] << 8 | data[9] << 16);
  message.from = {data[5], data[6]};
  message.sequence = data[4];
  message.length = length;
  message.payload.fill(0);
  std::memcpy(message.payload.data(), data + kMavlinkHeaderBytes, length);
  const MessageForm* form = messageForm(message.id);
  if (form == nullptr) {
    return MavlinkRead::Unknown;
  }
  std::uint16_t crc = mavlinkCrc(data + 1, kMavlinkHeaderBytes - 1 + length);
  crc = mavlinkCrc(&form->crcExtra, 1, crc);
  const std::size_t at = kMavlinkHeaderBytes + length;
  const auto sent = static_cast<std::uint16_t>(data[at] | data[at + 1] << 8);
  return crc == sent ? MavlinkRead::Message : MavlinkRead::BadChecksum;
}
