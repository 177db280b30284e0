#include <SDL_main.h>

#include "console/Console.h"
#include "sender/Run.h"

// On Windows SDL_main.h renames this function, and SDL2main calls it with UTF-8 arguments.
int main(int argc, char* argv[]) {
  using namespace joystick_udp;
  prepareConsole();
  const int status = run(argc, argv);
  finishConsole();
  return status;
}
