#pragma once

#include <SDL_gamecontroller.h>
#include <SDL_joystick.h>

#include <string>
#include <vector>

#include "frame/ControllerInputs.h"
#include "frame/FrameSource.h"
#include "joystick/Controller.h"
#include "joystick/DeviceChoice.h"
#include "joystick/DeviceNews.h"
#include "joystick/OpenFailures.h"
#include "joystick/SdlSession.h"

namespace joystick_udp {

// Owns SDL's joystick subsystem (SdlSession) and the controllers it opens (Controller): one by
// default, or several that a profile names, each chosen, opened, waited for and lost on its own;
// no two take the same device; a device that fails to open is said once (OpenFailures).
// Call open() (or list()) once, or start() and then look() every kLookMs until it has opened every
// controller that is not optional; then read() once per pass. Once read() says a controller went
// (Take::Recentred, then Take::Unplugged), closeGone(), and look for it again. An optional
// controller that goes is closed by read() itself, its inputs at rest, and with keepLooking()
// looked for again while the frames go on. The destructor closes the controllers and shuts SDL
// down, whatever was achieved. It says what it opens and what it waits for itself (see
// ARCHITECTURE.md).
class JoystickReader {
 public:
  // freshStartMs: how often a wait starts SDL afresh (0: never); this system's way by default.
  // SDL starts afresh only while no controller is open.
  explicit JoystickReader(Uint32 freshStartMs = kFreshStartMs) : freshStartMs_(freshStartMs) {}
  ~JoystickReader();
  JoystickReader(const JoystickReader&) = delete;
  JoystickReader& operator=(const JoystickReader&) = delete;

  // Initialises SDL, opens the chosen controllers (joystick 0 by default) and prints their
  // descriptions; false after printing why not. An optional controller that no device matches is
  // said, and the run goes on without it.
  bool open(const JoystickChoice& choice = {});
  bool open(const std::vector<JoystickChoice>& choices);

  // Initialises SDL and everything the choices ask for (the gamepad layer, mappings), and keeps
  // the choices; false after printing why not.
  bool start(const JoystickChoice& choice);
  bool start(const std::vector<JoystickChoice>& choices);

  // After start(): one look for the controllers that are not open, each taking the first device
  // plugged in now that its choice takes. Opens them and prints the usual lines; true once every
  // one that is not optional is open. For each one still missing it says what it waits for, once
  // each time that changes ("Waiting for a joystick to be plugged in", with --device "Waiting for
  // a joystick that matches: <which>", or "Trying again to open joystick: <name>" while one it
  // would take fails to open), a profile's name for it after. A controller without a gamepad
  // mapping, where the choice asks for one, is passed over for the run, said once; one that fails
  // to open is said once and tried again at every look while it stays plugged in, across fresh
  // starts too. It starts SDL afresh every freshStartMs meanwhile (on Windows) while none is open.
  bool look();

  // Closes every controller.
  void close();
  // Closes the controllers that are gone, for instance once read() has found one unplugged.
  void closeGone();

  // Initialises SDL and prints one line per controller it sees; false after printing why
  // there is none. With choices, also which device each would open, in matched (-1: none).
  bool list(const JoystickChoice& choice);
  bool list(const std::vector<JoystickChoice>& choices, std::vector<int>& matched);

  // An optional controller that is gone is looked for every kLookMs while the frames go on.
  void keepLooking(bool looking) { keepLooking_ = looking; }

  // Samples the controllers into inputs(), each as far as the frame's layout (the first) and its
  // choice read it, with what each has: Frame. Recentred when this refresh found a controller
  // that is not optional gone, the inputs then holding what SDL shows of a lost one; Unplugged,
  // leaving them as they were, once one is not attached. Allocates nothing.
  Take read();

  // What each controller gave in the latest read(), in the choices' order.
  const ControllerInputs* inputs() const { return inputs_.data(); }

  // The first controller's name, as SDL named the device when it was opened.
  const std::string& name() const { return controllers_.front().name(); }

  // How often a wait looks for a controller: well within the quarter of a second a plugged-in
  // controller may take to send, at a cost too small to see.
  static constexpr Uint32 kLookMs = 100;

 private:
  bool startSdl(bool tell);  // SDL and what the choices ask for; false after printing why
  bool openMissing();        // one look for the controllers not open, without the waiting lines
  // One look for that controller, among the count devices plugged in; true once it opened one.
  bool tryToOpen(Controller& controller, int count);
  // The device at index is one that the gamepad layout may take: it has a mapping; a model
  // without one is said once and passed over for the run.
  bool mappedModel(const Controller& controller, int index, const std::string& model);
  bool taken(int index) const;  // another controller has it open
  void sayWaiting();            // for each controller not open

  const Uint32 freshStartMs_;
  SdlSession sdl_;
  std::vector<Controller> controllers_ = std::vector<Controller>(1);  // the choices, by start()
  std::vector<ControllerInputs> inputs_ = std::vector<ControllerInputs>(1);
  bool waiting_ = false;     // the last look found a controller missing
  Uint64 freshStartAt_ = 0;  // while it waits, when SDL starts afresh next, in SDL's ticks
  bool restartFailureSaid_ = false;
  bool keepLooking_ = false;
  bool anyLost_ = false;                 // an optional controller is not open
  Uint64 nextLostLook_ = 0;              // when read() looks for it next, in SDL's ticks
  std::vector<std::string> passedOver_;  // models without a mapping, never taken as a gamepad
  OpenFailures failures_;
};

}  // namespace joystick_udp
