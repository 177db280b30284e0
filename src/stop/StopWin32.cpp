#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>

#include "stop/Stop.h"

namespace joystick_udp {

const char* const Stop::kNames =
    "Ctrl+C, Ctrl+Break, closing the console window, logoff and shutdown";

namespace {

// The status Windows' own handler ends a process with after Ctrl+C or Ctrl+Break
// (STATUS_CONTROL_C_EXIT).
constexpr UINT kStatusControlCExit = 0xC000013A;
constexpr wchar_t kWindowClass[] = L"joystick-udp stop";

// The first stop's event, plus one (Ctrl+C is event 0), or 0.
std::atomic<int> first{0};
Stop::Exit exitBy = Stop::Exit::WithStatus;
// Made once, and never closed: a handler's thread may still wait on them as the process ends.
HANDLE wakeEvent = nullptr;  // set by a stop, for the waits
HANDLE overEvent = nullptr;  // set once the run is over, for a handler that waits
std::atomic<int> overStatus{0};
std::atomic<bool> alive{false};  // a Stop exists; after it, a stop changes nothing
HANDLE windowThread = nullptr;
DWORD windowThreadId = 0;

void mark(DWORD event) {
  int none = 0;
  first.compare_exchange_strong(none, static_cast<int>(event) + 1);
  SetEvent(wakeEvent);
}

// The run ends on the program's thread; true when it did within the patience.
bool awaitOver() {
  return WaitForSingleObject(overEvent, static_cast<DWORD>(Stop::kPatience.count())) ==
         WAIT_OBJECT_0;
}

// Runs on a thread that Windows starts for the event. FALSE hands the event on to Windows' own
// handler, which ends the process with its own status.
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
  if (!alive) {
    return TRUE;  // the run is over and the program ends by itself
  }
  mark(type);
  if (!awaitOver() || exitBy == Stop::Exit::BySignal) {
    return FALSE;
  }
  if (type == CTRL_C_EVENT || type == CTRL_BREAK_EVENT) {
    return TRUE;  // the program returns its status itself
  }
  // A closed window ends the process once this returns, with a status of Windows' choosing.
  ExitProcess(static_cast<UINT>(overStatus.load()));
}

// Logoff and shutdown, as a process that loads user32 hears of them. The session ends once this
// returns from WM_ENDSESSION; the process ends here so that it ends the same way every time.
LRESULT CALLBACK onMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_QUERYENDSESSION:
      return TRUE;
    case WM_ENDSESSION:
      if (wParam != FALSE) {
        mark((lParam & ENDSESSION_LOGOFF) != 0 ? CTRL_LOGOFF_EVENT : CTRL_SHUTDOWN_EVENT);
        const bool over = awaitOver();
        ExitProcess(exitBy == Stop::Exit::BySignal || !over ? kStatusControlCExit
                                                            : static_cast<UINT>(overStatus.load()));
      }
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

// A top-level window, never shown: a message-only one hears no broadcast such as the session's
// end. ready is set once its queue exists.
DWORD WINAPI keepWindow(void* ready) {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSW kind{};
  kind.lpfnWndProc = onMessage;
  kind.hInstance = instance;
  kind.lpszClassName = kWindowClass;
  RegisterClassW(&kind);
  const HWND window = CreateWindowExW(0, kWindowClass, kWindowClass, WS_OVERLAPPED, 0, 0, 0, 0,
                                      nullptr, nullptr, instance, nullptr);
  MSG message;
  PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);  // makes the thread's queue
  SetEvent(static_cast<HANDLE>(ready));
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  if (window != nullptr) {
    DestroyWindow(window);
  }
  UnregisterClassW(kWindowClass, instance);
  return 0;
}

}  // namespace

Stop::Stop(Exit how) {
  exitBy = how;
  first = 0;
  if (wakeEvent == nullptr) {
    wakeEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    overEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  }
  ResetEvent(wakeEvent);
  ResetEvent(overEvent);
  alive = true;
  // A Ctrl+C that the parent set to be ignored never reaches a handler, so it stays ignored. The
  // handler stays once added: a stop while the program ends changes nothing.
  static const bool added = SetConsoleCtrlHandler(onControl, TRUE) != 0;
  static_cast<void>(added);
  const HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  windowThread = CreateThread(nullptr, 0, keepWindow, ready, 0, &windowThreadId);
  if (windowThread != nullptr) {
    WaitForSingleObject(ready, INFINITE);
  }
  CloseHandle(ready);
}

Stop::~Stop() {
  alive = false;
  SetEvent(overEvent);  // a handler still waiting lets the process end
  if (windowThread != nullptr) {
    PostThreadMessageW(windowThreadId, WM_QUIT, 0, 0);
    WaitForSingleObject(windowThread, INFINITE);
    CloseHandle(windowThread);
    windowThread = nullptr;
  }
}

bool Stop::requested() const { return first.load() != 0; }

bool Stop::sleepFor(std::chrono::nanoseconds duration) const {
  if (!requested() && duration.count() > 0) {
    const auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(duration).count();
    WaitForSingleObject(wakeEvent,
                        static_cast<DWORD>(std::min<long long>(milliseconds, 24LL * 3600 * 1000)));
  }
  return requested();
}

bool Stop::sleepFor(std::chrono::nanoseconds duration, std::intptr_t ready) const {
  if (!requested() && duration.count() > 0) {
    const auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(duration).count();
    const HANDLE both[] = {wakeEvent, reinterpret_cast<HANDLE>(ready)};
    WaitForMultipleObjects(
        2, both, FALSE, static_cast<DWORD>(std::min<long long>(milliseconds, 24LL * 3600 * 1000)));
  }
  return requested();
}

std::intptr_t Stop::wakeHandle() const { return reinterpret_cast<std::intptr_t>(wakeEvent); }

void Stop::clearWake() const {
  if (!requested()) {
    ResetEvent(wakeEvent);
  }
}

void Stop::wake() { SetEvent(wakeEvent); }

bool Stop::request() {
  if (!alive) {
    return false;
  }
  mark(CTRL_SHUTDOWN_EVENT);
  return true;
}

void Stop::exitByStop() const {
  // The handler that marked the stop lets Windows end the process, with its own status.
  SetEvent(overEvent);
  Sleep(static_cast<DWORD>(kPatience.count()));
  ExitProcess(kStatusControlCExit);
}

void Stop::over(int status) const {
  overStatus = status;
  SetEvent(overEvent);
}

}  // namespace joystick_udp
