#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <initializer_list>

#include "monitor/Requests.h"

namespace {

volatile std::sig_atomic_t stopRequested = 0;
volatile std::sig_atomic_t suspendRequested = 0;
volatile std::sig_atomic_t continued = 0;
volatile std::sig_atomic_t resized = 0;
int wakePipe[2] = {-1, -1};  // a byte goes in with every request, so that a wait sees it

void onSignal(int signal) {
  switch (signal) {
    case SIGTSTP:
      suspendRequested = 1;
      break;
    case SIGCONT:
      continued = 1;
      break;
    case SIGWINCH:
      resized = 1;
      break;
    default:
      stopRequested = 1;
  }
  const int saved = errno;
  const char byte = 0;
  const ssize_t written = write(wakePipe[1], &byte, 1);  // a full pipe already wakes the wait
  static_cast<void>(written);
  errno = saved;
}

// No SA_RESTART: a signal cuts a wait or a write short, and the caller looks at the requests.
void handle(int signal) {
  struct sigaction action {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
}

bool take(volatile std::sig_atomic_t& flag) {
  const bool set = flag != 0;
  flag = 0;
  return set;
}

}  // namespace

Requests::Requests() {
  if (pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    wakePipe[0] = wakePipe[1] = -1;  // the waits then end by the signal alone
  }
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    handle(signal);
  }
}

void Requests::handleScreen() {
  for (const int signal : {SIGTSTP, SIGCONT, SIGWINCH}) {
    handle(signal);
  }
}

Requests::~Requests() = default;

bool Requests::stop() const { return stopRequested != 0; }
bool Requests::takeSuspend() { return take(suspendRequested); }
bool Requests::takeContinued() { return take(continued); }
bool Requests::takeResized() { return take(resized); }

void Requests::suspendNow() {
  std::signal(SIGTSTP, SIG_DFL);
  raise(SIGTSTP);  // stops here until continued
  handle(SIGTSTP);
}

void Requests::onStuck(GiveBack) {}  // a signal cuts any write short here

std::intptr_t Requests::wakeUp() const { return wakePipe[0]; }

void Requests::clearWakeUp() const {
  char bytes[64];
  while (read(wakePipe[0], bytes, sizeof bytes) > 0) {
  }
}
