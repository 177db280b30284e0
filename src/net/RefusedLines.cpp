/*
 * Writes a full line for a refused datagram while the limit admits it, and folds the others into a
 * count that sayDue() or finish() prints.
 */
#include "net/RefusedLines.h"

#include <cstdarg>
#include <cstdio>

#include "console/Console.h"

namespace joystick_udp {

void RefusedLines::refused(SenderId sender, Clock::time_point now, const char* why, ...) {
  Named* named = nullptr;
  if (each_ == Each::Sender) {
    bool fresh = false;
    named = &senders_.heard(sender, now, fresh).entry;
    // A sender already named goes straight to the count; the short-circuit below then keeps it
    // from admit(), which would count or print it again.
    if (named->named) {
      limit_.count();
    }
  }
  if ((named != nullptr && named->named) || !limit_.admit(now)) {
    sayDue(now);
    return;
  }
  if (named != nullptr) {
    // Set only after admission, so a sender whose line was held back can still be named by a later
    // datagram.
    named->named = true;
  }
  char reason[256];
  std::va_list arguments;
  va_start(arguments, why);
  std::vsnprintf(reason, sizeof reason, why, arguments);
  va_end(arguments);
  char text[kSourceTextSize];
  sourceText(sender, text);
  sayLine(ConsoleStream::Error, "%s from %s: %s", verb_, text, reason);
}

void RefusedLines::sayDue(Clock::time_point now) {
  if (limit_.countDue(now)) {
    sayCount(now);
  }
}

void RefusedLines::finish(Clock::time_point now) {
  if (limit_.unsaid() > 0) {
    sayCount(now);
  }
}

void RefusedLines::sayCount(Clock::time_point now) {
  sayLine(ConsoleStream::Error, "%s: %llu more datagram(s)", verb_,
          static_cast<unsigned long long>(limit_.takeCount(now)));
}

}  // namespace joystick_udp
