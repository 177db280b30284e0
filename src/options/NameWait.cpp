/*
 * Blocks the calling thread until lookUp() succeeds, trying it once before the first sleep, with
 * no limit on tries.
 */
#include "options/NameWait.h"

#include <thread>

#include "console/Console.h"

namespace joystick_udp {

void awaitName(const char* name, const char* why, const std::function<bool()>& lookUp) {
  sayLine(ConsoleStream::Output, "Waiting for %s to resolve (%s)", name, why);
  while (!lookUp()) {
    std::this_thread::sleep_for(kLookUpAgain);
  }
}

}  // namespace joystick_udp
