/*
 * Sorts each refused datagram into one of two outcomes: a full line that names its sender and the
 * reason, or a share in a count told later. The sender table remembers who was named already, and
 * the line limit decides whether a line may be printed now. Both share the caller's now, so one
 * time serves the whole call.
 */
#include "guard/Refusals.h"

#include "console/Console.h"
#include "guard/GuardSettings.h"
#include "net/DatagramSocket.h"

void Refusals::refused(SenderId sender, Why why, std::size_t size, const char* followed,
                       Clock::time_point now) {
  bool fresh = false;
  Told& entry = senders_.heard(sender, now, fresh).entry;
  if (entry.told) {
    limit_.count();
  }
  // For a sender already told, full() is not asked at all. When the limit says no, told stays
  // false, so a later datagram from that sender can still get its full line.
  if (entry.told || !limit_.full(now)) {
    tellDue(now);
    return;
  }
  entry.told = true;
  char text[kSourceTextSize];
  sourceText(sender, text);
  switch (why) {
    case Why::NotFollowed:
      printLine(ConsoleStream::Error, "Not forwarded from %s: not the sender followed, %s", text,
                followed);
      break;
    case Why::NotFrom:
      printLine(ConsoleStream::Error, "Not forwarded from %s: not the address --from names", text);
      break;
    case Why::NoFrame:
      printLine(ConsoleStream::Error, "Not forwarded from %s: %llu bytes, no frame", text,
                static_cast<unsigned long long>(size));
      break;
    case Why::OutOfRange:
      printLine(ConsoleStream::Error, "Not forwarded from %s: a value outside 1000..2000", text);
      break;
    case Why::TooFast:
      printLine(ConsoleStream::Error,
                "Not forwarded from %s: its frames come faster than %d a second, no stream's", text,
                GuardSettings::kFastestStream);
      break;
  }
}

void Refusals::tellDue(Clock::time_point now) {
  if (limit_.countDue(now)) {
    tellUntold(now);
  }
}

void Refusals::finish(Clock::time_point now) {
  // The end of the run does not wait for countDue(), and a count of zero prints nothing.
  if (limit_.untold() > 0) {
    tellUntold(now);
  }
}

void Refusals::tellUntold(Clock::time_point now) {
  printLine(ConsoleStream::Error, "Not forwarded: %llu more datagram(s)",
            static_cast<unsigned long long>(limit_.takeCount(now)));
}
