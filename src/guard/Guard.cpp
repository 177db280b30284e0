/*
 * Turns arriving datagrams and passing time into frames for one destination. take() sifts a
 * datagram by address and then by one of two paths, the key's proof or the sender's stream; what
 * passes goes through follow(), which settles whose stream it is, and then forward(), which sends
 * it. tick() notices that the stream has gone quiet and sends failsafe frames until follow() ends
 * them, and nextDue() tells the caller when to look again. Both sides meet in state_, lastFrame_
 * and last_, so start() has to come first and stopped() at the end.
 */
#include "guard/Guard.h"

#include <algorithm>
#include <cstdio>

#include "console/Console.h"
#include "net/UdpSender.h"
#include "pacing/Slots.h"
#include "wire/FrameTrailer.h"

namespace joystick_udp {

namespace {

using Clock = Guard::Clock;

long long millisecondsOf(Clock::duration duration) {
  return static_cast<long long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(duration).count());
}

}  // namespace

Guard::Guard(UdpSender& destination, const GuardSettings& settings, std::uint32_t from,
             const Key* key)
    : destination_(destination), settings_(settings), from_(from), key_(key) {}

void Guard::start(Clock::time_point now) {
  // Set here because tick() and nextDue() compare against it until heard_ is set; left at its
  // default, the first tick would announce that nothing was heard.
  nothingHeardAt_ = now + kNothingHeard;
  char after[64];
  std::snprintf(after, sizeof after,
                settings_.failsafe.mode == Failsafe::Mode::Quiet
                    ? "after %d ms of silence, nothing (--failsafe quiet)"
                    : "the failsafe after %d ms of silence",
                settings_.timeoutMs);
  sayLine(ConsoleStream::Output, "Forwarding frames from %s:%u to %s:%u, %d channels; %s",
          settings_.listen, static_cast<unsigned>(settings_.port), settings_.destination,
          static_cast<unsigned>(settings_.destinationPort), settings_.channels, after);
  if (notLiveFrame(settings_.failsafe, last_, failsafe_)) {
    // A vehicle that starts before the controller gets the safe values at once.
    sayFailsafeFrame(settings_.failsafe, " until the first frame comes", "at 1500");
    // No frame has been measured yet, so this is the frequency asked for or kDefaultPeriod.
    period_ = period();
    sendingFailsafe_ = true;
    // Due at once: the first tick sends the safe values without waiting a period.
    nextFailsafe_ = now;
  }
}

void Guard::take(const ReceivedDatagram& datagram, Clock::time_point now) {
  // Set ahead of every check: even a datagram refused below shows that the port can be reached, so
  // the firewall line would mislead.
  heard_ = true;
  const SenderId sender = datagram.sender();
  if (from_ != 0 && sender.address != from_) {
    refusals_.refused(sender, now, "not the address --from names");
    return;
  }
  // The key's path returns here whatever the outcome, so the rules on address, stream rate and
  // stale arrival below apply to runs without a key.
  if (key_ != nullptr) {
    DecodedDatagram decoded;
    if (proven(datagram, now, decoded)) {
      follow(sender, datagram.arrival, now);
      forward(decoded, datagram.arrival);
    }
    return;
  }
  // A sender gone silent still counts as followed, so its return skips takesOver() and its first
  // frame back is forwarded.
  const bool followed = state_ != State::NoSender && sender == followed_;
  // Others are turned away while the stream is live; once it is Silent they fall through to
  // takesOver().
  if (!followed && state_ == State::Following) {
    refusals_.refused(sender, now, "not the sender followed, %s", followedText_);
    return;
  }
  // The read is bounded by the buffer, while the channel count is worked out from the size the
  // datagram reported.
  const DecodedDatagram decoded =
      decodeDatagram(datagram.bytes, std::min(datagram.size, sizeof datagram.bytes),
                     channelsOfSize(datagram.size));
  if (!decoded.frame) {
    refusals_.refused(sender, now, "%llu bytes, no frame",
                      static_cast<unsigned long long>(datagram.size));
    return;
  }
  if (decoded.outOfRange) {
    refusals_.refused(sender, now, "a value outside 1000..2000");
    return;
  }
  // Compared for the followed sender alone, since lastFrame_ is an arrival of its stream. Equal
  // arrival times pass.
  if (followed && datagram.arrival < lastFrame_) {
    return;  // queued apart before the sender was preferred, and older than one forwarded
  }
  if (!followed && !takesOver(sender, datagram.arrival, now)) {
    return;
  }
  follow(sender, datagram.arrival, now);
  forward(decoded, datagram.arrival);
}

// Checks run from the trailer to the counter to the values, and the counter is recorded after the
// last of them, so a refused frame leaves lastCounter_ as it was.
bool Guard::proven(const ReceivedDatagram& datagram, Clock::time_point now,
                   DecodedDatagram& decoded) {
  const SenderId sender = datagram.sender();
  std::size_t frameBytes = 0;
  std::uint64_t counter = 0;
  const std::size_t size = std::min(datagram.size, sizeof datagram.bytes);
  // A datagram larger than the buffer is passed as size 0, so that its first bytes are not judged
  // as if they were the whole of it.
  switch (
      readTrailer(*key_, datagram.bytes, datagram.size == size ? size : 0, frameBytes, counter)) {
    case Trailer::Bare:
      ++keyRefusals_.bare;
      refusals_.refused(sender, now, "a frame without the key's trailer");
      return false;
    case Trailer::Cut:
      ++keyRefusals_.cut;
      refusals_.refused(sender, now, "%llu bytes, no frame with its trailer",
                        static_cast<unsigned long long>(datagram.size));
      return false;
    case Trailer::Forged:
      ++keyRefusals_.forged;
      refusals_.refused(sender, now, "a frame the key does not prove: another key's, or changed");
      return false;
    case Trailer::Proven:
      break;
  }
  // Counters must rise strictly, though they may skip: after 7, both 7 and 5 are refused and 9 is
  // taken.
  if (counted_ && counter <= lastCounter_) {
    ++keyRefusals_.replayed;
    refusals_.refused(sender, now, "a frame whose counter was taken already, a replay");
    return false;
  }
  // The clock is consulted for the first counter alone. From then on the rising order decides, so
  // a clock set anew during the run does not cut off the stream.
  if (!counted_ && offTheClock(counter)) {
    ++keyRefusals_.offClock;
    refusals_.refused(sender, now,
                      "a frame whose counter is over a minute off this clock: an old frame, or "
                      "a sender's clock that is wrong");
    return false;
  }
  // frameBytes, set by readTrailer(), leaves the trailer out, so the channel count comes from the
  // frame alone.
  decoded = decodeDatagram(datagram.bytes, frameBytes, channelsOfSize(frameBytes));
  if (decoded.outOfRange) {
    refusals_.refused(sender, now, "a value outside 1000..2000");
    return false;
  }
  counted_ = true;
  lastCounter_ = counter;
  return true;
}

// Judges a new sender by its mean gap since its first counted frame. Frames at 0 and 20 ms give 20
// / 1 = 20 ms, and the second one takes over; frames 100 microseconds apart give a mean of 100,
// below 900, and are refused however many come.
bool Guard::takesOver(SenderId sender, Clock::time_point arrival, Clock::time_point now) {
  bool fresh = false;
  Candidate& candidate = candidates_.heard(sender, arrival, fresh).entry;
  if (candidate.frames == 0 || arrival - candidate.last >= kCandidateReset) {
    candidate.first = candidate.last = arrival;
    candidate.frames = 1;
    return false;  // one frame shows no stream yet
  }
  ++candidate.frames;
  // Arrivals may be handed over out of order; the maximum keeps the span from shrinking.
  candidate.last = std::max(candidate.last, arrival);
  // frames is at least 2 here, so the divisor is not zero.
  const auto meanGap =
      (candidate.last - candidate.first) / static_cast<Clock::rep>(candidate.frames - 1);
  if (meanGap < kShortestMeanGap) {
    refusals_.refused(sender, now, "its frames come faster than %d a second, no stream's",
                      GuardSettings::kFastestStream);
    return false;
  }
  candidate.reset();  // counted afresh should it ever be a new sender again
  return true;
}

bool Guard::admitsStateLine(Clock::time_point now) { return states_.admit(now); }

// Must run before forward(), which counts the frame as part of the stream settled here. State
// changes take effect even where the limit keeps their line back.
void Guard::follow(SenderId sender, Clock::time_point arrival, Clock::time_point now) {
  // Taken before lastFrame_ is overwritten below; before the first sender it has no meaning, and
  // the lines of that case do not use it.
  const Clock::duration silence = arrival - lastFrame_;
  char text[kSourceTextSize];
  sourceText(sender, text);
  if (state_ == State::NoSender || sender != followed_) {
    if (state_ == State::NoSender) {
      if (admitsStateLine(now)) {
        sayLine(ConsoleStream::Output, "Following %s", text);
      }
    } else if (key_ != nullptr && state_ == State::Following) {
      // The key's stream, come from another address: the same stream, which goes on.
      if (admitsStateLine(now)) {
        sayLine(ConsoleStream::Output, "The key's frames come from %s now, in place of %s", text,
                followedText_);
      }
      // The rate window and the counts stay as they are, since the stream is the same one.
      followed_ = sender;
      std::copy(text, text + sizeof text, followedText_);
      lastFrame_ = arrival;
      return;
    } else if (admitsStateLine(now)) {
      sayLine(ConsoleStream::Output, "Following %s in place of %s, silent for %lld ms", text,
              followedText_, millisecondsOf(silence));
    }
    // A new stream, of a rate of its own.
    windowOpen_ = false;
    // Otherwise period() could pace this sender's silence at the rate of the one before it.
    latestPeriod_ = restPeriod_ = Clock::duration{};
    shortSilences_ = 0;
    framesSinceReturn_ = 0;
  } else if (state_ == State::Silent) {
    if (admitsStateLine(now)) {
      sayLine(ConsoleStream::Output, "Frames again from %s after %lld ms of silence", followedText_,
              millisecondsOf(silence));
    }
    windowOpen_ = false;  // the silence is no part of its rate
    noteReturn(silence);
  }
  followed_ = sender;
  // Copied after the lines above, which still need the old text to name the sender replaced.
  std::copy(text, text + sizeof text, followedText_);
  state_ = State::Following;
  sendingFailsafe_ = false;
  lastFrame_ = arrival;
}

// framesSinceReturn_ still holds the frames forwarded before the silence. With a 500 ms timeout
// and frames forwarded at 0, 600, 1200 and 1800 ms, the last three are returns with one frame
// between them, and the third says the line. Two or more frames between returns set the count back
// to 0.
void Guard::noteReturn(Clock::duration silence) {
  shortSilences_ = framesSinceReturn_ == 1 ? shortSilences_ + 1 : 0;
  framesSinceReturn_ = 0;
  if (shortSilences_ >= kShortSilences && !shortTimeoutSaid_) {
    shortTimeoutSaid_ = true;  // once a run: the line says what the timeout is for any sender
    sayLine(ConsoleStream::Output,
            "Frames from %s come %lld ms apart, no sooner than the timeout of %d ms: each gap "
            "between them is a silence (a --timeout of a few of the stream's periods waits "
            "for a real one)",
            followedText_, millisecondsOf(silence), settings_.timeoutMs);
  }
}

void Guard::forward(const DecodedDatagram& decoded, Clock::time_point arrival) {
  ++framesSinceReturn_;
  const auto count = static_cast<std::size_t>(decoded.count);
  // The first frame counts as a change, having nothing to be compared with.
  bool moved = last_.empty();
  if (moved) {
    last_.assign(kFrameChannels, kChannelNeutral);  // the storage, once
  }
  // Channels past the frame's own count are set to neutral and not left at older values, so a
  // sender that drops from 16 channels to 8 does not leave stale inputs in 8 to 15.
  for (std::size_t channel = 0; channel < last_.size(); ++channel) {
    const std::uint16_t value = channel < count ? decoded.channels[channel] : kChannelNeutral;
    moved = moved || value != last_[channel];
    last_[channel] = value;
  }
  noteRate(arrival, moved);
  forward(last_);
}

// Live and failsafe frames both leave here. A failed send is reported and not repeated; the next
// frame is a new attempt.
void Guard::forward(const ChannelFrame& frame) {
  // The guard's own encoding of what it forwards: the receiver's channels, as a sender's are.
  if (destination_.send(datagram_, encodeFrame(frame, settings_.channels, datagram_))) {
    failures_.passed();
  } else {
    failures_.failed(destination_.lastError());
  }
}

// Counts gaps, not frames: the frame that opens a window adds none. At 20 ms apart the 50th gap
// reaches one second, and 1000 / 50 gives 20 ms. The closing frame opens the next window, so no
// gap is lost between them.
void Guard::noteRate(Clock::time_point arrival, bool moved) {
  if (!windowOpen_) {
    windowOpen_ = true;
    windowStart_ = arrival;
    windowGaps_ = 0;
    windowMoved_ = false;
    return;
  }
  ++windowGaps_;
  windowMoved_ = windowMoved_ || moved;
  if (arrival - windowStart_ >= kRateWindow) {
    latestPeriod_ = (arrival - windowStart_) / static_cast<Clock::rep>(windowGaps_);
    // A window with changes leaves the rest rate of an earlier one in place, and period() prefers
    // that.
    if (!windowMoved_) {
      restPeriod_ = latestPeriod_;
    }
    windowStart_ = arrival;
    windowGaps_ = 0;
    windowMoved_ = false;
  }
}

// An asked frequency is used as it is, so 1000 Hz gives 1 ms; the clamp holds measured rates
// alone, turning 1 ms into 10 ms.
Clock::duration Guard::period() const {
  if (settings_.frequency > 0) {
    return std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(1)) /
           settings_.frequency;
  }
  Clock::duration measured = restPeriod_.count() > 0     ? restPeriod_
                             : latestPeriod_.count() > 0 ? latestPeriod_
                                                         : Clock::duration{};
  // No window has closed yet, so the open one serves: 5 gaps over 100 ms give 20 ms.
  if (measured.count() == 0 && windowOpen_ && windowGaps_ > 0) {
    measured = (lastFrame_ - windowStart_) / static_cast<Clock::rep>(windowGaps_);
  }
  if (measured.count() == 0) {
    return kDefaultPeriod;
  }
  return std::clamp<Clock::duration>(measured, kShortestMeasuredPeriod, kLongestMeasuredPeriod);
}

void Guard::tick(Clock::time_point now) {
  if (!heard_ && now >= nothingHeardAt_) {
    heard_ = true;
    sayLine(ConsoleStream::Error,
            "Nothing heard on port %u for %lld s: a firewall may be keeping the frames out "
            "(on Windows, the README.md beside the program says how to let them in)",
            static_cast<unsigned>(settings_.port), static_cast<long long>(kNothingHeard.count()));
  }
  // At or past the timeout, to match nextDue(): a tick at exactly that moment must act, or the
  // caller would wake for nothing.
  if (state_ == State::Following &&
      now - lastFrame_ >= std::chrono::milliseconds(settings_.timeoutMs)) {
    state_ = State::Silent;
    // Fixed for the whole silence, as no frame comes to measure until it ends.
    period_ = period();
    if (admitsStateLine(now)) {
      switch (settings_.failsafe.mode) {
        case Failsafe::Mode::Values:
          sayLine(ConsoleStream::Output,
                  "No frame from %s for %d ms: sending the failsafe frame, %s, the other "
                  "channels as last forwarded",
                  followedText_, settings_.timeoutMs, settings_.failsafe.text);
          break;
        case Failsafe::Mode::Hold:
          sayLine(ConsoleStream::Output, "No frame from %s for %d ms: sending the last frame again",
                  followedText_, settings_.timeoutMs);
          break;
        case Failsafe::Mode::Quiet:
          sayLine(ConsoleStream::Output, "No frame from %s for %d ms", followedText_,
                  settings_.timeoutMs);
          break;
      }
    }
    sendingFailsafe_ = settings_.failsafe.mode != Failsafe::Mode::Quiet;
    // Due now, so the check below sends the first failsafe frame in this same tick.
    nextFailsafe_ = now;
  }
  if (sendingFailsafe_ && now >= nextFailsafe_) {
    sendFailsafe();
    nextFailsafe_ = nextSlot(nextFailsafe_, period_, now);
  }
  refusals_.sayDue(now);
  if (states_.countDue(now)) {
    sayStates(now);
  }
}

void Guard::sayStates(Clock::time_point now) {
  sayLine(ConsoleStream::Output, "The stream followed changed state %llu more time(s)",
          static_cast<unsigned long long>(states_.takeCount(now)));
}

// The maximum time point means that nothing is due, as in a silence with quiet; a caller must not
// add to it.
Clock::time_point Guard::nextDue() const {
  Clock::time_point due = Clock::time_point::max();
  // Once Silent, the timeout lies in the past; counting it then would make every wait end at once.
  if (state_ == State::Following) {
    due = lastFrame_ + std::chrono::milliseconds(settings_.timeoutMs);
  }
  if (sendingFailsafe_) {
    due = std::min(due, nextFailsafe_);
  }
  if (!heard_) {
    due = std::min(due, nothingHeardAt_);
  }
  return due;
}

// Built anew from last_, which failsafe frames do not alter, so the channels they leave alone keep
// the last live values. It bypasses noteRate() and framesSinceReturn_, which describe the sender's
// stream.
void Guard::sendFailsafe() {
  if (notLiveFrame(settings_.failsafe, last_, failsafe_)) {
    forward(failsafe_);
  }
}

void Guard::stopped(Clock::time_point now) {
  // Sent before failures_.finish(), so that a failure of this last frame is still in the report.
  if (sentAtTheEnd(settings_.failsafe)) {
    sayFailsafeFrame(settings_.failsafe, "", last_.empty() ? "at 1500" : "as last forwarded");
    sendFailsafe();
  }
  failures_.finish();
  refusals_.finish(now);
  const KeyRefusals& k = keyRefusals_;
  // Without a key these counts stay at zero and the line is left out.
  if (k.bare + k.cut + k.forged + k.replayed + k.offClock > 0) {
    sayLine(ConsoleStream::Output,
            "Refused for the key: %llu without its trailer, %llu cut, %llu not proven, %llu "
            "replayed, %llu off the clock",
            static_cast<unsigned long long>(k.bare), static_cast<unsigned long long>(k.cut),
            static_cast<unsigned long long>(k.forged), static_cast<unsigned long long>(k.replayed),
            static_cast<unsigned long long>(k.offClock));
  }
  if (states_.unsaid() > 0) {
    sayStates(now);
  }
}

}  // namespace joystick_udp
