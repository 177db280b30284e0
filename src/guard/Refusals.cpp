#include "guard/Refusals.h"

#include <algorithm>

#include "console/Console.h"
#include "net/DatagramSocket.h"

bool Refusals::told(std::uint32_t address, std::uint16_t port, Clock::time_point now) {
  for (Sender& sender : senders_) {
    if (sender.used && sender.address == address && sender.port == port) {
      return true;
    }
  }
  // A new sender takes the place of the one told longest ago.
  Sender& oldest = *std::min_element(
      senders_.begin(), senders_.end(),
      [](const Sender& a, const Sender& b) { return !a.used || (b.used && a.told < b.told); });
  oldest = Sender{address, port, now, true};
  return false;
}

void Refusals::refused(std::uint32_t address, std::uint16_t port, Why why, std::size_t size,
                       const char* followed, Clock::time_point now) {
  if (now - window_ >= kInterval) {
    window_ = now;
    fullInWindow_ = 0;
  }
  if (fullInWindow_ >= kMostFull || told(address, port, now)) {
    ++untold_;
    tellDue(now);
    return;
  }
  ++fullInWindow_;
  lastCount_ = now;  // the count that follows comes an interval later
  char sender[kSourceTextSize];
  sourceText(address, port, sender);
  switch (why) {
    case Why::NotFollowed:
      printLine(ConsoleStream::Error, "Not forwarded from %s: not the sender followed, %s", sender,
                followed);
      break;
    case Why::NotFrom:
      printLine(ConsoleStream::Error, "Not forwarded from %s: not the address --from names",
                sender);
      break;
    case Why::NoFrame:
      printLine(ConsoleStream::Error, "Not forwarded from %s: %llu bytes, no frame", sender,
                static_cast<unsigned long long>(size));
      break;
    case Why::OutOfRange:
      printLine(ConsoleStream::Error, "Not forwarded from %s: a value outside 1000..2000", sender);
      break;
  }
}

void Refusals::tellDue(Clock::time_point now) {
  if (untold_ > 0 && now - lastCount_ >= kInterval) {
    tellUntold();
    lastCount_ = now;
  }
}

void Refusals::finish() {
  if (untold_ > 0) {
    tellUntold();
  }
}

void Refusals::tellUntold() {
  printLine(ConsoleStream::Error, "Not forwarded: %llu more datagram(s)",
            static_cast<unsigned long long>(untold_));
  untold_ = 0;
}
