/*
 * Seals frames with a rising counter and a shortened HMAC, and checks both on arrival. A sender
 * takes a number from FrameCounter and hands it to sealFrame(); readTrailer() sorts a datagram by
 * its size first, then by its MAC, and gives out the counter only once the MAC holds.
 */
#include "wire/FrameTrailer.h"

#include <algorithm>
#include <chrono>

#include "keys/Crypto.h"
#include "keys/Key.h"

namespace joystick_udp {

namespace {

// The MAC covers the counter too, so the counter's bytes must already stand behind the frame when
// this is called.
void mac(const Key& key, const unsigned char* datagram, std::size_t frameBytes,
         unsigned char (&out)[kSha256Bytes]) {
  hmacSha256(key.hmacKey(), datagram, frameBytes + kCounterBytes, out);
}

}  // namespace

std::uint64_t counterTimeNow() {
  const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
  return micros > 0 ? static_cast<std::uint64_t>(micros) : 0;
}

bool offTheClock(std::uint64_t counter) {
  const std::uint64_t now = counterTimeNow();
  // Subtracts the smaller from the larger, since an unsigned difference the other way would wrap.
  return counter > now ? counter - now > kCounterMinute : now - counter > kCounterMinute;
}

std::uint64_t FrameCounter::next() {
  std::uint64_t last = last_.load();
  std::uint64_t taken = 0;
  do {
    // With last at 100 and the clock at 90 this takes 101. A failed exchange reloads last with
    // what another thread stored, so the next round goes past it.
    taken = std::max(last + 1, counterTimeNow());
  } while (!last_.compare_exchange_weak(last, taken));
  return taken;
}

std::size_t sealFrame(const Key& key, std::uint64_t counter, unsigned char* datagram,
                      std::size_t frameBytes) {
  for (std::size_t i = 0; i < kCounterBytes; ++i) {
    datagram[frameBytes + i] = static_cast<unsigned char>(counter >> (8 * i));
  }
  unsigned char full[kSha256Bytes];
  mac(key, datagram, frameBytes, full);
  std::copy(full, full + kMacBytes, datagram + frameBytes + kCounterBytes);
  return frameBytes + kTrailerBytes;
}

std::size_t frameBytesBeforeTrailer(std::size_t size) {
  // The first test keeps the subtraction from wrapping. A datagram of 40 bytes leaves 16, a frame
  // of 8 channels.
  return size > kTrailerBytes && channelsOfSize(size - kTrailerBytes) != 0 ? size - kTrailerBytes
                                                                           : 0;
}

Trailer readTrailer(const Key& key, const unsigned char* data, std::size_t size,
                    std::size_t& frameBytes, std::uint64_t& counter) {
  if (channelsOfSize(size) != 0) {
    frameBytes = size;
    return Trailer::Bare;
  }
  frameBytes = frameBytesBeforeTrailer(size);
  if (frameBytes == 0) {
    return Trailer::Cut;
  }
  unsigned char full[kSha256Bytes];
  mac(key, data, frameBytes, full);
  if (!sameBytes(full, data + frameBytes + kCounterBytes, kMacBytes)) {
    return Trailer::Forged;
  }
  counter = 0;
  for (std::size_t i = 0; i < kCounterBytes; ++i) {
    counter |= static_cast<std::uint64_t>(data[frameBytes + i]) << (8 * i);
  }
  return Trailer::Proven;
}

}  // namespace joystick_udp
