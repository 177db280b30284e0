#include <windows.h>

#include <chrono>
#include <thread>

#include "pacing/Pause.h"
#include "pacing/PausePlatform.h"
#include "stop/Stop.h"

namespace joystick_udp {

namespace {

// CREATE_WAITABLE_TIMER_HIGH_RESOLUTION (Windows 10 1803 and later), which older headers lack.
constexpr DWORD kHighResolutionTimer = 0x00000002;

// A waitable timer of Windows' high resolution, which rounds a wait to about half a millisecond
// whatever timer resolution the process was granted. Null where the system refuses the flag, or
// when whole milliseconds were asked for; the waits then sleep whole milliseconds at the 1 ms
// resolution SDL asks for.
class HighResolutionTimer {
 public:
  HighResolutionTimer() = default;
  ~HighResolutionTimer() { close(); }
  HighResolutionTimer(const HighResolutionTimer&) = delete;
  HighResolutionTimer& operator=(const HighResolutionTimer&) = delete;

  bool open() {
    close();
    handle_ = CreateWaitableTimerExW(nullptr, nullptr, kHighResolutionTimer, TIMER_ALL_ACCESS);
    return handle_ != nullptr;
  }
  void close() {
    if (handle_ != nullptr) {
      CloseHandle(handle_);
      handle_ = nullptr;
    }
  }
  // Waits for about that long, or until wake (when not null) is signalled; false when there is no
  // timer or it failed.
  bool wait(std::chrono::nanoseconds remaining, HANDLE wake) {
    if (handle_ == nullptr) {
      return false;
    }
    // A relative due time, in units of 100 ns, is negative.
    LARGE_INTEGER due;
    due.QuadPart =
        -std::chrono::ceil<std::chrono::duration<LONGLONG, std::ratio<1, 10000000>>>(remaining)
             .count();
    if (SetWaitableTimer(handle_, &due, 0, nullptr, nullptr, FALSE) == 0) {
      return false;
    }
    const HANDLE both[] = {handle_, wake};
    const DWORD waited = WaitForMultipleObjects(wake != nullptr ? 2 : 1, both, FALSE, INFINITE);
    return waited == WAIT_OBJECT_0 || waited == WAIT_OBJECT_0 + 1;
  }

 private:
  HANDLE handle_ = nullptr;
};

HighResolutionTimer timer;  // the program's one thread that pauses uses it

}  // namespace

bool preparePauses(bool highResolution) {
  if (!highResolution) {
    timer.close();
    return false;
  }
  return timer.open();
}

void waitTowards(std::chrono::steady_clock::time_point deadline,
                 std::chrono::steady_clock::time_point now, const Stop* stop) {
  const HANDLE wake = stop != nullptr ? reinterpret_cast<HANDLE>(stop->wakeHandle()) : nullptr;
  if (timer.wait(deadline - now, wake)) {
    return;
  }
  // Waits shorter than a millisecond return at once, so every wait is rounded up to whole
  // milliseconds.
  const auto rounded = std::chrono::milliseconds(waitMilliseconds(deadline - now));
  if (stop != nullptr) {
    stop->sleepFor(rounded);
  } else {
    std::this_thread::sleep_for(rounded);
  }
}

}  // namespace joystick_udp
