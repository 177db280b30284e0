#pragma once

namespace joystick_udp {

// SDL's joystick subsystem as the programs want it: started with SDL's own signal handlers off (the
// stops are the program's), its joystick thread on (Windows' drivers learn of input through
// window messages, which nothing here pumps), no event queued (nothing reads them), and the
// gamepad layer with its mappings only where a choice asks for it. start() again after quit()
// starts it afresh, as a wait for a controller does on Windows. The destructor shuts SDL down,
// whatever was started.
class SdlSession {
 public:
  SdlSession() = default;
  ~SdlSession();
  SdlSession(const SdlSession&) = delete;
  SdlSession& operator=(const SdlSession&) = delete;

  // gamepads: the gamepad layer too; mappings: a file of gamepad mappings to load, or null.
  // false after saying why not, where tell is set.
  bool start(bool gamepads, const char* mappings, bool tell);
  void quit();
  bool running() const { return running_; }

 private:
  bool running_ = false;
};

}  // namespace joystick_udp
