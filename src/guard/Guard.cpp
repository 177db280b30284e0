#include "guard/Guard.h"

#include <algorithm>

#include "console/Console.h"
#include "net/DatagramSocket.h"
#include "net/UdpSender.h"
#include "wire/FrameCodec.h"

namespace {

using Clock = Guard::Clock;

long long millisecondsOf(Clock::duration duration) {
  return static_cast<long long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(duration).count());
}

}  // namespace

Guard::Guard(UdpSender& destination, const GuardSettings& settings, std::uint32_t from)
    : destination_(destination),
      settings_(settings),
      from_(from),
      last_(kFrameChannels, kChannelNeutral),
      failsafe_(kFrameChannels, kChannelNeutral) {}

void Guard::start(Clock::time_point now) {
  printLine(ConsoleStream::Output,
            "Forwarding frames from %s:%u to %s:%u, %d channels; the failsafe after %d ms of "
            "silence",
            settings_.listen, static_cast<unsigned>(settings_.port), settings_.destination,
            static_cast<unsigned>(settings_.destinationPort), settings_.channels,
            settings_.timeoutMs);
  if (settings_.failsafe.mode == Failsafe::Mode::Values) {
    // A vehicle that starts before the controller gets the safe values at once.
    printLine(ConsoleStream::Output,
              "Sending the failsafe frame until the first frame comes: %s, the other channels "
              "at 1500",
              settings_.failsafe.text);
    period_ = period();
    sendingFailsafe_ = true;
    nextFailsafe_ = now;
  }
}

bool Guard::follows(std::uint32_t address, std::uint16_t port) const {
  if (state_ == State::NoSender) {
    return false;
  }
  // With --from a sender that starts again, on a new port, is the same one.
  return address == address_ && (from_ != 0 || port == port_);
}

void Guard::take(const ReceivedDatagram& datagram, Clock::time_point now) {
  if (from_ != 0 && datagram.address != from_) {
    refusals_.refused(datagram.address, datagram.port, Refusals::Why::NotFrom, datagram.size,
                      followed_, now);
    return;
  }
  const bool followed = follows(datagram.address, datagram.port);
  if (!followed && state_ == State::Following) {
    refusals_.refused(datagram.address, datagram.port, Refusals::Why::NotFollowed, datagram.size,
                      followed_, now);
    return;
  }
  const DecodedDatagram decoded =
      decodeDatagram(datagram.bytes, std::min(datagram.size, sizeof datagram.bytes),
                     channelsOfSize(datagram.size));
  if (!decoded.frame || decoded.outOfRange) {
    refusals_.refused(datagram.address, datagram.port,
                      decoded.frame ? Refusals::Why::OutOfRange : Refusals::Why::NoFrame,
                      datagram.size, followed_, now);
    return;
  }
  follow(datagram);
  const std::size_t count = static_cast<std::size_t>(decoded.count);
  std::copy(decoded.channels.begin(), decoded.channels.begin() + decoded.count, last_.begin());
  std::fill(last_.begin() + static_cast<std::ptrdiff_t>(count), last_.end(), kChannelNeutral);
  if (destination_.send(last_)) {
    failures_.passed();
  } else {
    failures_.failed(destination_.lastError());
  }
}

void Guard::follow(const ReceivedDatagram& datagram) {
  const Clock::duration silence = datagram.arrival - lastFrame_;
  char sender[kSourceTextSize];
  sourceText(datagram.address, datagram.port, sender);
  if (!follows(datagram.address, datagram.port)) {
    if (state_ == State::NoSender) {
      printLine(ConsoleStream::Output, "Following %s", sender);
    } else {
      printLine(ConsoleStream::Output, "Following %s in place of %s, silent for %lld ms", sender,
                followed_, millisecondsOf(silence));
    }
    gapCount_ = 0;  // a new stream, of a rate of its own
  } else if (state_ == State::Silent) {
    printLine(ConsoleStream::Output, "Frames again from %s after %lld ms of silence", followed_,
              millisecondsOf(silence));
  } else {
    noteGap(silence);
  }
  address_ = datagram.address;
  port_ = datagram.port;  // with --from, a sender that started again on a new port
  std::copy(sender, sender + sizeof sender, followed_);
  state_ = State::Following;
  sendingFailsafe_ = false;
  lastFrame_ = datagram.arrival;
}

void Guard::noteGap(Clock::duration gap) {
  gaps_[gapCount_ % gaps_.size()] = gap;
  ++gapCount_;
}

std::chrono::nanoseconds Guard::period() const {
  if (settings_.frequency > 0) {
    return std::chrono::nanoseconds(1'000'000'000 / settings_.frequency);
  }
  if (gapCount_ == 0) {
    return kDefaultPeriod;
  }
  // The median of the stream's last gaps: a late frame or two changes nothing.
  std::array<Clock::duration, 15> sorted = gaps_;
  const std::size_t count = std::min(gapCount_, sorted.size());
  std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(count / 2),
                   sorted.begin() + static_cast<std::ptrdiff_t>(count));
  return std::clamp<std::chrono::nanoseconds>(sorted[count / 2], std::chrono::milliseconds(1),
                                              std::chrono::seconds(1));
}

void Guard::tick(Clock::time_point now) {
  if (state_ == State::Following &&
      now - lastFrame_ >= std::chrono::milliseconds(settings_.timeoutMs)) {
    state_ = State::Silent;
    period_ = period();
    switch (settings_.failsafe.mode) {
      case Failsafe::Mode::Values:
        printLine(ConsoleStream::Output,
                  "No frame from %s for %d ms: sending the failsafe frame, %s, the other "
                  "channels as last forwarded",
                  followed_, settings_.timeoutMs, settings_.failsafe.text);
        break;
      case Failsafe::Mode::Hold:
        printLine(ConsoleStream::Output, "No frame from %s for %d ms: sending the last frame again",
                  followed_, settings_.timeoutMs);
        break;
      case Failsafe::Mode::Quiet:
        printLine(ConsoleStream::Output, "No frame from %s for %d ms", followed_,
                  settings_.timeoutMs);
        break;
    }
    sendingFailsafe_ = settings_.failsafe.mode != Failsafe::Mode::Quiet;
    nextFailsafe_ = now;
  }
  if (sendingFailsafe_ && now >= nextFailsafe_) {
    sendFailsafe();
    do {
      nextFailsafe_ += period_;
    } while (nextFailsafe_ <= now);
  }
  refusals_.tellDue(now);
}

Clock::time_point Guard::nextDue() const {
  Clock::time_point due = Clock::time_point::max();
  if (state_ == State::Following) {
    due = lastFrame_ + std::chrono::milliseconds(settings_.timeoutMs);
  }
  if (sendingFailsafe_) {
    due = std::min(due, nextFailsafe_);
  }
  return due;
}

void Guard::sendFailsafe() {
  if (!makeFailsafeFrame(settings_.failsafe, last_, failsafe_)) {
    return;
  }
  if (destination_.send(failsafe_)) {
    failures_.passed();
  } else {
    failures_.failed(destination_.lastError());
  }
}

void Guard::stopped() {
  if (settings_.failsafe.mode == Failsafe::Mode::Values) {
    printLine(ConsoleStream::Output,
              "Sending the failsafe frame: %s, the other channels as last forwarded",
              settings_.failsafe.text);
    sendFailsafe();
  }
  failures_.finish();
  refusals_.finish();
}
