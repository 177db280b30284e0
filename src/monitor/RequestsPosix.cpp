#include <signal.h>

#include <csignal>
#include <initializer_list>

#include "monitor/Requests.h"

namespace joystick_udp {

namespace {

volatile std::sig_atomic_t suspendRequested = 0;
volatile std::sig_atomic_t continued = 0;
volatile std::sig_atomic_t resized = 0;

void onSignal(int signal) {
  switch (signal) {
    case SIGTSTP:
      suspendRequested = 1;
      break;
    case SIGCONT:
      continued = 1;
      break;
    default:
      resized = 1;
  }
  Stop::wake();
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

Requests::Requests() = default;
Requests::~Requests() = default;

void Requests::handleScreen() {
  for (const int signal : {SIGTSTP, SIGCONT, SIGWINCH}) {
    handle(signal);
  }
}

bool Requests::takeSuspend() { return take(suspendRequested); }
bool Requests::takeContinued() { return take(continued); }
bool Requests::takeResized() { return take(resized); }

void Requests::suspendNow() {
  std::signal(SIGTSTP, SIG_DFL);
  raise(SIGTSTP);  // stops here until continued
  handle(SIGTSTP);
}

}  // namespace joystick_udp
