#pragma once

// What the monitor is asked from outside while it runs: to stop (Ctrl+C, SIGTERM, SIGHUP,
// SIGQUIT), and for a screen also to suspend (Ctrl+Z), that it was continued, and that the
// terminal changed size. Make one, before the monitor first waits, and keep it for the run.
//
// A request cuts a wait or a write short, and each wait() also ends at once for one that came
// just before it (each signal leaves a byte in a pipe that the wait watches), so a request never
// falls between a look at it and a wait that would sleep through it.
class Requests {
 public:
  // screen: the monitor draws a screen and handles suspension and resizing itself.
  explicit Requests(bool screen);
  ~Requests();
  Requests(const Requests&) = delete;
  Requests& operator=(const Requests&) = delete;

  bool stop() const;
  // Each true once per request.
  bool takeSuspend();
  bool takeContinued();
  bool takeResized();

  // Stops the process as Ctrl+Z does, and returns once it is continued.
  void suspendNow();

  // Waits until the descriptor is ready for events (POLLIN, POLLOUT; -1 for none), a request
  // arrives or timeoutMs pass (negative: no limit); true when it is ready and no request came.
  bool wait(int fd, short events, int timeoutMs) const;
};
