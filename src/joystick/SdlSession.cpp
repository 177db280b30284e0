#include "joystick/SdlSession.h"

#include <SDL.h>

#include "console/Console.h"
#include "joystick/GamepadMappings.h"

namespace joystick_udp {

SdlSession::~SdlSession() { SDL_Quit(); }

bool SdlSession::start(bool gamepads, const char* mappings, bool tell) {
  // Initialising joysticks starts SDL's event subsystem, whose default signal handlers turn
  // Ctrl+C and SIGTERM into quit events; this program reads no events, so they must stay
  // the system's own.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // Windows' joystick drivers learn of input and of devices coming and going through window
  // messages, which this program never pumps; with this SDL handles them on a thread of its
  // own. Other systems' drivers do not read it.
  SDL_SetHint(SDL_HINT_JOYSTICK_THREAD, "1");
  // The gamepad layer and its mapping database only when asked for, so a plain run starts
  // exactly what it always did.
  gamepads = gamepads || mappings != nullptr;
  if (SDL_Init(gamepads ? SDL_INIT_GAMECONTROLLER : SDL_INIT_JOYSTICK) < 0) {
    if (tell) {
      sayLine(ConsoleStream::Error, "SDL initialization failed: %s", SDL_GetError());
    }
    running_ = false;
    return false;
  }
  // Nothing ever reads SDL's event queue; without this every axis and button change would be
  // queued there until it holds 65535 events.
  SDL_JoystickEventState(SDL_IGNORE);
  if (gamepads) {
    SDL_GameControllerEventState(SDL_IGNORE);
  }
  running_ = mappings == nullptr || loadGamepadMappings(mappings);
  return running_;
}

void SdlSession::quit() {
  SDL_Quit();
  running_ = false;
}

}  // namespace joystick_udp
