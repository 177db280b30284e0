#include <thread>

#include "app/Pause.h"
#include "app/PausePlatform.h"

// SDL keeps the system timer at 1 ms resolution while it runs, so a whole-millisecond wait is
// not stretched to the scheduler's tick.
void preparePauses() {}

// Waits shorter than a millisecond return at once here, so every wait is rounded up to whole
// milliseconds.
void waitTowards(std::chrono::steady_clock::time_point deadline,
                 std::chrono::steady_clock::time_point now) {
  std::this_thread::sleep_for(std::chrono::milliseconds(waitMilliseconds(deadline - now)));
}
