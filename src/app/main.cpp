#include <SDL_main.h>

#include <cstdio>

#include "app/Run.h"

// On Windows SDL_main.h renames this function, and SDL2main calls it with UTF-8 arguments.
int main(int argc, char* argv[]) {
  // Unbuffered, each line reaches standard output in one write as it is printed, so that it
  // interleaves with standard error in the order of events, also through a pipe.
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  return run(argc, argv);
}
