#pragma once

#include <SDL_gamecontroller.h>
#include <SDL_joystick.h>

#include <array>
#include <string>
#include <vector>

#include "frame/ChannelFrame.h"
#include "frame/FrameSource.h"
#include "joystick/DeviceChoice.h"
#include "joystick/DeviceNews.h"

// Owns SDL's joystick subsystem and the controller it opens. Call open() (or list()) once, or
// start() and then look() every kLookMs until it has opened the controller; then read() once per
// pass. Once read() says the controller went (Take::Recentred, then Take::Unplugged), close() it,
// and look for the next. The destructor closes the controller and shuts SDL down, whatever was
// achieved. It says what it opens and what it waits for itself (see ARCHITECTURE.md).
class JoystickReader {
 public:
  // freshStartMs: how often a wait starts SDL afresh (0: never); this system's way by default.
  explicit JoystickReader(Uint32 freshStartMs = kFreshStartMs) : freshStartMs_(freshStartMs) {}
  ~JoystickReader();
  JoystickReader(const JoystickReader&) = delete;
  JoystickReader& operator=(const JoystickReader&) = delete;

  // Initialises SDL, opens the chosen controller (joystick 0 by default) and prints its
  // description; false after printing why not.
  bool open(const JoystickChoice& choice = {});

  // Initialises SDL and everything the choice asks for (the gamepad layer, mappings), and keeps
  // the choice; false after printing why not.
  bool start(const JoystickChoice& choice);

  // After start(): one look for the first controller plugged in now that the choice takes. Opens
  // it and prints the usual lines, true; otherwise says what it waits for, once each time that
  // changes ("Waiting for a joystick to be plugged in", with --device "Waiting for a joystick
  // that matches: <which>", or "Trying again to open joystick: <name>" while one it would take
  // fails to open), and false. A controller without a gamepad mapping, where the choice asks for
  // one, is passed over for the run, said once; one that fails to open is said once and tried
  // again at every look while it stays plugged in, across fresh starts too. It starts SDL afresh
  // every freshStartMs meanwhile (on Windows).
  bool look();

  // Closes the controller, for instance once read() has found it unplugged.
  void close();

  // Initialises SDL and prints one line per controller it sees; false after printing why
  // there is none.
  bool list(const JoystickChoice& choice);

  // Fills frame with a fresh sample: Frame. Recentred when this refresh found the controller
  // gone, the frame then holding what SDL shows of a lost one; Unplugged, leaving frame as it was,
  // once no controller is attached. Allocates only the first time a frame is filled.
  Take read(ChannelFrame& frame);

  const std::string& name() const { return name_; }

  // How often a wait looks for a controller: well within the quarter of a second a plugged-in
  // controller may take to send, at a cost too small to see.
  static constexpr Uint32 kLookMs = 100;

 private:
  enum class Waiting { No, ForPlug, ForOpen };  // what the wait last said

  bool startSdl(bool tell);           // SDL and what the choice asks for; false after printing why
  bool openAvailable();               // one look, without the waiting lines
  bool chosen(int index) const;       // the controller at index is one the choice names
  bool openAt(int index, bool tell);  // false, with tell after printing why
  bool openGamepad(int index, bool tell);
  static void sayNoMapping(const char* name);
  void describe();
  void placeHats(int axes, int hats);  // says where each hat goes
  void readGamepad(std::uint16_t* channels);

  const Uint32 freshStartMs_;
  JoystickChoice choice_;                     // set by start()
  SDL_Joystick* joystick_ = nullptr;          // null until a controller is open
  SDL_GameController* controller_ = nullptr;  // set only for a controller read as a gamepad
  // Which channels of the gamepad layout the controller's mapping has; set with controller_.
  std::array<bool, kFrameChannels> mapped_{};
  // With --hats: the first of the two axis channels of each hat that found room, from open.
  std::array<int, kAxisChannels / 2> hatChannels_{};
  int hatsFitted_ = 0;
  bool running_ = false;     // SDL started, by start() or the latest fresh start
  Uint64 freshStartAt_ = 0;  // while it waits, when SDL starts afresh next, in SDL's ticks
  bool restartFailureTold_ = false;
  // A controller that was said to have failed to open, and is tried again while it stays.
  struct FailedOpen {
    SDL_JoystickID instance;  // kNoInstance from a fresh start of SDL to the next look
    std::string device;       // its GUID, name and path, which a fresh start keeps
    bool seen;                // in the latest look
  };
  static constexpr SDL_JoystickID kNoInstance = -1;
  FailedOpen* knownFailure(SDL_JoystickID instance, const std::string& device);

  std::vector<std::string> passedOver_;  // models without a mapping, never taken
  std::vector<FailedOpen> failedToOpen_;
  std::string failing_;      // the first controller that failed to open in the last look, or ""
  std::string failingTold_;  // the one the last "Trying again" line named
  Waiting waiting_ = Waiting::No;
  std::string name_;  // as SDL named the device when it was opened
};
