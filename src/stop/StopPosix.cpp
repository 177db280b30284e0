#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <ctime>

#include "stop/Stop.h"

namespace joystick_udp {

const char* const Stop::kNames = "Ctrl+C, SIGTERM, SIGHUP and SIGQUIT";

namespace {

constexpr int kStops[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// The first stop's signal, or 0; the only thing a handler changes besides the pipe.
std::atomic<int> first{0};
static_assert(std::atomic<int>::is_always_lock_free, "written in a signal handler");

// A byte goes in with every stop, so that a poll sees it; made once, and kept for the process.
int wakePipe[2] = {-1, -1};
Stop::Exit exitBy = Stop::Exit::WithStatus;
pthread_t waiting;    // the thread that made the Stop, and waits
sigset_t taken;       // the stops handled: those the parent did not ignore
sigset_t maskBefore;  // the waiting thread's mask before, for BySignal
sigset_t wakeOnly;    // the wake signal alone, which the waiting thread's sleeps take

// With BySignal a stop's handler runs on whichever thread the system gives it to, most often the
// waiting one, which runs pass after pass; it wakes that thread from an exact sleep by a signal
// of its own, sent to it alone and blocked there, so that a stop taken between a look at the stop
// and the sleep leaves the wake pending for the sleep. No thread is kept for the stops: a process
// of one thread makes each system call cheaper (no reference counted on its files, no
// cancellation to switch), which a pass of a back-to-back stream shows.
int wakeSignal() { return SIGRTMIN; }

void mark(int signal) {
  int none = 0;
  first.compare_exchange_strong(none, signal);
  const char byte = 0;
  const ssize_t written = write(wakePipe[1], &byte, 1);  // a full pipe is ready already
  static_cast<void>(written);
}

// Runs on whichever thread takes the stop.
void onStop(int signal) {
  const int saved = errno;
  mark(signal);
  if (exitBy == Stop::Exit::BySignal) {
    pthread_kill(waiting, wakeSignal());
  }
  errno = saved;
}

void onWake(int) {}  // never runs where the signal is blocked, which is everywhere it is sent

}  // namespace

Stop::Stop(Exit how) {
  exitBy = how;
  first = 0;
  waiting = pthread_self();
  if (wakePipe[0] < 0 && pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    wakePipe[0] = wakePipe[1] = -1;  // the waits then end by the signal alone
  }
  clearWake();  // what an earlier Stop's stops left in the pipe is no stop of this one
  sigemptyset(&taken);
  struct sigaction action {};
  action.sa_handler = onStop;
  // One stop's handler at a time: another that came with it waits for the first to be marked,
  // rather than nesting on top of it and being marked first.
  sigemptyset(&action.sa_mask);
  for (const int signal : kStops) {
    sigaddset(&action.sa_mask, signal);
  }
  // Other threads' system calls go on; a wait of the program's own looks at the stop.
  action.sa_flags = SA_RESTART;
  for (const int signal : kStops) {
    // What the parent set to be ignored stays ignored.
    struct sigaction before {};
    if (sigaction(signal, nullptr, &before) == 0 && before.sa_handler != SIG_IGN) {
      sigaddset(&taken, signal);
      sigaction(signal, &action, nullptr);
    }
  }
  if (exitBy == Exit::BySignal) {
    sigemptyset(&wakeOnly);
    sigaddset(&wakeOnly, wakeSignal());
    struct sigaction wake {};
    wake.sa_handler = onWake;
    sigemptyset(&wake.sa_mask);
    sigaction(wakeSignal(), &wake, nullptr);
    // Blocked here, a wake that comes between a look at the stop and a sleep waits for the sleep.
    pthread_sigmask(SIG_BLOCK, &wakeOnly, &maskBefore);
  }
}

// The handlers stay: a stop that comes once the run's end is decided, while the program ends,
// changes nothing.
Stop::~Stop() {
  if (exitBy == Exit::BySignal) {
    exitBy = Exit::WithStatus;  // nothing more is sent to a thread that no longer waits
    // Wakes that came meanwhile are taken here, not left to the mask as it was.
    const timespec none{};
    while (sigtimedwait(&wakeOnly, nullptr, &none) > 0) {
    }
    pthread_sigmask(SIG_SETMASK, &maskBefore, nullptr);
  }
}

bool Stop::requested() const { return first.load() != 0; }

bool Stop::sleepFor(std::chrono::nanoseconds duration) const {
  if (requested()) {
    return true;
  }
  if (duration.count() <= 0) {
    return false;
  }
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(duration);
  timespec wait{};
  wait.tv_sec = static_cast<time_t>(seconds.count());
  wait.tv_nsec = static_cast<long>((duration - seconds).count());
  if (exitBy == Exit::BySignal) {
    // A relative wait at the thread's own timer slack, which the pause sets to a nanosecond.
    sigtimedwait(&wakeOnly, nullptr, &wait);
  } else {
    pollfd wakeUp{wakePipe[0], POLLIN, 0};
    const auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(duration).count();
    poll(&wakeUp, 1, static_cast<int>(std::min<std::int64_t>(milliseconds, 24 * 3600 * 1000)));
  }
  return requested();
}

bool Stop::sleepFor(std::chrono::nanoseconds duration, std::intptr_t ready) const {
  if (requested()) {
    return true;
  }
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(duration);
  timespec wait{};
  wait.tv_sec = static_cast<time_t>(std::max<std::int64_t>(seconds.count(), 0));
  wait.tv_nsec = duration.count() > 0 ? static_cast<long>((duration - seconds).count()) : 0;
  // The pipe, which every stop writes to, ends the wait; the thread's mask stays as it is.
  pollfd watched[2] = {{static_cast<int>(ready), POLLIN, 0}, {wakePipe[0], POLLIN, 0}};
  ppoll(watched, 2, &wait, nullptr);
  return requested();
}

std::intptr_t Stop::wakeHandle() const { return wakePipe[0]; }

void Stop::clearWake() const {
  char bytes[64];
  while (read(wakePipe[0], bytes, sizeof bytes) > 0) {
  }
}

void Stop::wake() {
  const int saved = errno;
  const char byte = 0;
  const ssize_t written = write(wakePipe[1], &byte, 1);
  static_cast<void>(written);
  errno = saved;
}

bool Stop::request() {
  mark(SIGTERM);
  return true;
}

void Stop::exitByStop() const {
  const int signal = first.load();
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  sigemptyset(&standard.sa_mask);
  sigaction(signal, &standard, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  pthread_sigmask(SIG_UNBLOCK, &only, nullptr);  // one still pending ends the process here
  raise(signal);
  std::_Exit(128 + signal);  // a signal whose default is to go on (none of the stops)
}

void Stop::over(int) const {}  // the process ends when the program returns

}  // namespace joystick_udp
