#include <windows.h>

#include <atomic>

#include "monitor/Requests.h"

namespace {

std::atomic<bool> stopRequested{false};
HANDLE wakeEvent = nullptr;      // set by a request, for the waits
HANDLE finishedEvent = nullptr;  // set once the run is over and the console given back
std::atomic<Requests::GiveBack> giveBack{nullptr};
// How long a request waits for the monitor to end by itself before it ends the process, well
// within the tenth of a second it promises.
constexpr DWORD kPatienceMs = 60;

// Runs on a thread of its own, which Windows starts for the request. The monitor ends within a
// wait of its own; one stuck in a write that the console or a pipe holds is ended here, its
// console given back first. Closing the window ends the process once this returns, with a
// status of Windows' choosing, so that ends here too, with 0.
BOOL WINAPI onControl(DWORD type) {
  switch (type) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      break;
    default:
      return FALSE;
  }
  stopRequested = true;
  SetEvent(wakeEvent);
  const bool ended = WaitForSingleObject(finishedEvent, kPatienceMs) == WAIT_OBJECT_0;
  if (!ended) {
    if (const Requests::GiveBack back = giveBack.load()) {
      back();
    }
    ExitProcess(0);
  }
  if (type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT) {
    ExitProcess(0);
  }
  return TRUE;
}

}  // namespace

Requests::Requests() {
  wakeEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  finishedEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  SetConsoleCtrlHandler(onControl, TRUE);
}

// The handler stays: a request from now on finds the run over and lets the process end.
Requests::~Requests() {
  giveBack = nullptr;
  SetEvent(finishedEvent);
}

// Windows has no suspension of a console program, and the screen looks at its size itself.
void Requests::handleScreen() {}

bool Requests::stop() const { return stopRequested; }
bool Requests::takeSuspend() { return false; }
bool Requests::takeContinued() { return false; }
bool Requests::takeResized() { return false; }
void Requests::suspendNow() {}

void Requests::onStuck(GiveBack back) { giveBack = back; }

std::intptr_t Requests::wakeUp() const { return reinterpret_cast<std::intptr_t>(wakeEvent); }
void Requests::clearWakeUp() const { ResetEvent(wakeEvent); }
