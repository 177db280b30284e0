/*
 * Judges the proof that comes with a datagram and keeps a tally of the verdicts. frame() also
 * decodes the channels and checks a trailer, message() checks a MAVLink signature, and both pass
 * their verdicts through count(). The number of a Word is the index into the counts and into the
 * texts alike, so the three must stay in step.
 */
#include "monitor/Proofs.h"

#include <algorithm>
#include <cstdio>

#include "keys/Key.h"
#include "wire/FrameTrailer.h"

namespace joystick_udp {

Proofs::Proofs(const Key* key) : key_(key) {
  // signatures_ exists only with a key, and message() takes its absence as nothing to check. key_
  // is read again for each trailer, so the key must outlive this object.
  if (key != nullptr) {
    signatures_.emplace(*key, clock_);
  }
}

Proofs::Word Proofs::count(Word word) {
  ++counts_[static_cast<int>(word)];
  return word;
}

Proofs::Word Proofs::frame(const ReceivedDatagram& datagram, int channels,
                           DecodedDatagram& decoded) {
  const std::size_t kept = std::min(datagram.size, sizeof datagram.bytes);
  const std::size_t frameBytes = static_cast<std::size_t>(channels) * kBytesPerChannel;
  // Sealed means exactly a frame and a trailer long, and kept whole. The decoder then gets the
  // frame's part alone, because the trailer's bytes are no channels.
  const bool sealed = datagram.size == frameBytes + kTrailerBytes && kept == datagram.size;
  decoded = decodeDatagram(datagram.bytes, sealed ? frameBytes : kept, channels);
  if (!decoded.frame) {
    return Word::None;
  }
  if (key_ == nullptr) {
    return sealed ? count(Word::Unchecked) : Word::None;
  }
  if (!sealed) {
    return count(Word::NoTrailer);
  }
  std::size_t read = 0;
  std::uint64_t counter = 0;
  if (readTrailer(*key_, datagram.bytes, datagram.size, read, counter) != Trailer::Proven) {
    return count(Word::NotProven);
  }
  // The counter must grow: after 7, another 7 or a 6 is replayed and 8 passes. It is compared and
  // stored only once the trailer is proven, so an unproven one cannot move it. counted_ lets the
  // first through even if its counter is 0.
  if (counted_ && counter <= lastCounter_) {
    return count(Word::Replayed);
  }
  counted_ = true;
  lastCounter_ = counter;
  return count(Word::Proven);
}

Proofs::Word Proofs::message(const ReceivedDatagram& datagram) {
  // A datagram longer than the buffer was not kept whole, so its signature cannot be checked.
  if (!signatures_ || datagram.size > sizeof datagram.bytes) {
    return Word::None;
  }
  switch (signatures_->check(datagram.bytes, datagram.size)) {
    case Signature::Good:
      return count(Word::Signed);
    case Signature::Unsigned:
      return count(Word::Unsigned);
    case Signature::Forged:
      return count(Word::OtherKey);
    case Signature::Replayed:
      return count(Word::Replayed);
    case Signature::Old:
      return count(Word::Old);
  }
  return Word::None;
}

const char* Proofs::text(Word word) {
  // In the order of Word's values. The leading space parts the text from the line it is put after.
  static const char* const kTexts[] = {"",          " trailer not checked",
                                       " proven",   " not proven",
                                       " replayed", " no trailer",
                                       " signed",   " signed with another key",
                                       " unsigned", " signed over a minute ago"};
  return kTexts[static_cast<int>(word)];
}

std::string Proofs::screenLine() const {
  const auto n = [this](Word word) {
    return static_cast<unsigned long long>(counts_[static_cast<int>(word)]);
  };
  char line[160];
  // Without a key the row stays empty until a frame with a trailer has come.
  if (key_ == nullptr) {
    if (n(Word::Unchecked) == 0) {
      return "";
    }
    std::snprintf(line, sizeof line, "frames with a trailer %llu, not checked: --key checks them",
                  n(Word::Unchecked));
  } else if (signatures_ &&
             n(Word::Signed) + n(Word::OtherKey) + n(Word::Unsigned) + n(Word::Old) > 0) {
    // Replayed has no part in choosing this row, because frames count under it too; the other four
    // come from message() alone.
    std::snprintf(line, sizeof line,
                  "signed %llu   other key %llu   unsigned %llu   replayed %llu   old %llu",
                  n(Word::Signed), n(Word::OtherKey), n(Word::Unsigned), n(Word::Replayed),
                  n(Word::Old));
  } else {
    std::snprintf(line, sizeof line,
                  "proven %llu   not proven %llu   replayed %llu   no trailer %llu",
                  n(Word::Proven), n(Word::NotProven), n(Word::Replayed), n(Word::NoTrailer));
  }
  return line;
}

}  // namespace joystick_udp
