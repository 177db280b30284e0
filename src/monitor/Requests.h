#pragma once

#include <cstdint>

// What the monitor is asked from outside while it runs: to stop (Ctrl+C, SIGTERM, SIGHUP,
// SIGQUIT; on Windows Ctrl+C, Ctrl+Break and closing the console window), and for a screen on
// Linux also to suspend (Ctrl+Z) and that it was continued or the terminal resized. Make one
// first thing, so that a stop request is taken from the monitor's first moment, and keep it for
// the run.
//
// A request cuts a wait short: every wait also watches wakeUp(), which a request makes ready, so
// a request never falls between a look at it and a wait that would sleep through it.
class Requests {
 public:
  Requests();
  // Says that the run is over and the console given back (Windows ends the process then, if a
  // request is waiting for it).
  ~Requests();
  Requests(const Requests&) = delete;
  Requests& operator=(const Requests&) = delete;

  // The monitor draws a screen from now on, and handles suspension and resizing itself.
  void handleScreen();

  bool stop() const;
  // Each true once per request.
  bool takeSuspend();
  bool takeContinued();
  bool takeResized();

  // Stops the process as Ctrl+Z does, and returns once it is continued.
  void suspendNow();

  // Where a stop request finds the monitor stuck (Windows: in a write that a console or a pipe
  // holds), this gives the console back before the process ends; set it once the console is
  // taken, clear it (null) once it is given back. Called from another thread.
  using GiveBack = void (*)();
  void onStuck(GiveBack giveBack);

  // The system's handle that a request makes ready: on Linux the read end of a pipe (readable),
  // on Windows an event (signalled). clearWakeUp() makes it not ready again.
  std::intptr_t wakeUp() const;
  void clearWakeUp() const;
};
