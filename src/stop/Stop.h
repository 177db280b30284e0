#pragma once

#include <chrono>
#include <cstdint>

namespace joystick_udp {

// The stops that come from outside the program: Ctrl+C, SIGTERM, SIGHUP (the terminal closed)
// and SIGQUIT (Ctrl+\); on Windows Ctrl+C, Ctrl+Break, a closed console window, logoff and
// shutdown. A handler marks the stop and wakes the program's waits: the first stop counts, and
// later ones change nothing. The program sees it at its next look and ends on its own thread,
// with its last frame and its recording, and then by the stop as it would have ended without a
// handler. A stop that the parent set to be ignored (nohup, a script's background job) stays
// ignored.
//
// Make one Stop where the program first has something to finish (before it, a stop ends the
// program as the system ends it), on the thread that waits, and keep it for the run; only one
// lives at a time, and its handlers stay for the rest of the process. On Linux the handler runs
// on the thread the system gives the stop to, so that one is seen at once by a run that never
// waits (every pass back to back, a flood drained); the Stop starts no thread of its own.
//
// On Windows the system ends the process as soon as a handler of a closed console window,
// logoff or shutdown returns, so there a handler does one thing more than mark: it waits, at
// most kPatience, for the run to end (exitByStop() or over()) and then lets the process end.
// Logoff and shutdown reach a process that loads user32 (SDL2 does) only as the window messages
// WM_QUERYENDSESSION and WM_ENDSESSION, never as console events, so the Stop also keeps a hidden
// top-level window on a thread of its own.
class Stop {
 public:
  // How a stopped run ends. BySignal: as the system would have ended the program, by the signal
  // (so a shell shows 130 after Ctrl+C) or with Windows' own status; sleepFor() then takes the
  // stop on the waiting thread itself, to the nanosecond. WithStatus: with the status the program
  // returns; its waits watch wakeHandle().
  enum class Exit { BySignal, WithStatus };

  // How long a Windows handler waits for the run to end; within the five seconds Windows gives a
  // closed console window.
  static constexpr std::chrono::milliseconds kPatience{4000};

  // The stops this system has, as the help text lists them.
  static const char* const kNames;

  explicit Stop(Exit exit);
  // A stop that comes afterwards, while the program ends, changes nothing.
  ~Stop();
  Stop(const Stop&) = delete;
  Stop& operator=(const Stop&) = delete;

  // A stop has come.
  bool requested() const;

  // Waits that long, or until a stop comes; true when one has. Exact with BySignal on Linux.
  bool sleepFor(std::chrono::nanoseconds duration) const;
  // The same, ending also once ready (a handle of the kind wakeHandle() is) is ready; to the
  // nearest millisecond on Windows.
  bool sleepFor(std::chrono::nanoseconds duration, std::intptr_t ready) const;

  // The system's handle that a stop makes ready, for a wait that watches other things too: on
  // Linux the read end of a pipe (readable), on Windows an event (signalled). clearWake() makes
  // it not ready again.
  std::intptr_t wakeHandle() const;
  void clearWake() const;

  // Wakes the waits as a stop does, without being one: for the program's other handlers (the
  // monitor's suspension and resizing). Safe in a signal handler.
  static void wake();

  // A stop that comes another way than the system's stops above: Windows' service manager's stop
  // and shutdown, which reach the program's own handler. Marks it as a handler marks a stop, and
  // true; false while no Stop lives, when there is nothing to finish and the caller ends the
  // program itself.
  static bool request();

  // BySignal, once the run's last things are done after a stop: ends the process by the stop.
  [[noreturn]] void exitByStop() const;

  // WithStatus, once the run is over and its console given back: a handler still waiting lets
  // the process end with this status.
  void over(int status) const;
};

}  // namespace joystick_udp
