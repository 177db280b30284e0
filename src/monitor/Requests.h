#pragma once

#include <cstdint>

#include "stop/Stop.h"

namespace joystick_udp {

// What the monitor is asked from outside while it runs: to stop (the stops the programs take,
// Stop), and for a screen on Linux also to suspend (Ctrl+Z) and that it was continued or the
// terminal resized. Make one first thing, so that a stop request is taken from the monitor's
// first moment, and keep it for the run; call over() once the run is over and the console given
// back.
//
// A request cuts a wait short: every wait also watches wakeUp(), which a request makes ready, so
// a request never falls between a look at it and a wait that would sleep through it.
class Requests {
 public:
  Requests();
  ~Requests();
  Requests(const Requests&) = delete;
  Requests& operator=(const Requests&) = delete;

  // The monitor draws a screen from now on, and handles suspension and resizing itself.
  void handleScreen();

  bool stop() const { return stop_.requested(); }
  // Each true once per request.
  bool takeSuspend();
  bool takeContinued();
  bool takeResized();

  // Stops the process as Ctrl+Z does, and returns once it is continued.
  void suspendNow();

  // The run is over with this status: a stop's handler still waiting lets the process end.
  void over(int status) const { stop_.over(status); }

  // The system's handle that a request makes ready: on Linux the read end of a pipe (readable),
  // on Windows an event (signalled). clearWakeUp() makes it not ready again.
  std::intptr_t wakeUp() const { return stop_.wakeHandle(); }
  void clearWakeUp() const { stop_.clearWake(); }

 private:
  Stop stop_{Stop::Exit::WithStatus};
};

}  // namespace joystick_udp
