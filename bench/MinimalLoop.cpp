// The reference the whole-program figures are measured against: the same SDL set-up as the
// program, then per pass exactly the calls a pass needs (the attachment check, the refresh, the
// two counts, 8 axis and 16 button queries, one sendto), then, when there is a period, an
// absolute clock_nanosleep at the finest timer slack. No output, no checks. With --on-change, a
// pass every millisecond on an absolute grid, which sends only a changed datagram.
//
//   minimal-loop [--on-change] ADDRESS FREQUENCY   the joystick comes from the preloaded test
//                                                  library

#include <SDL.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

int main(int argc, char* argv[]) {
  const bool onChange = argc == 4 && std::strcmp(argv[1], "--on-change") == 0;
  if (argc != 3 && !onChange) {
    return 2;
  }
  argv += onChange ? 1 : 0;
  const long frequency = std::atol(argv[2]);
  const long periodMs = onChange ? 1 : frequency != 0 ? 1000 / frequency : 0;
  prctl(PR_SET_TIMERSLACK, 1UL);

  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_Init(SDL_INIT_JOYSTICK) < 0) {
    return 1;
  }
  SDL_JoystickEventState(SDL_IGNORE);
  SDL_Joystick* joystick = SDL_JoystickOpen(0);
  if (joystick == nullptr) {
    return 1;
  }
  const int fd = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(1066);
  to.sin_addr.s_addr = inet_addr(argv[1]);

  unsigned char datagram[48];
  unsigned char sent[48] = {};
  timespec deadline;
  clock_gettime(CLOCK_MONOTONIC, &deadline);
  while (SDL_JoystickGetAttached(joystick) == SDL_TRUE) {
    SDL_JoystickUpdate();
    const int axes = SDL_JoystickNumAxes(joystick);
    const int buttons = SDL_JoystickNumButtons(joystick);
    for (int i = 0; i < 8; ++i) {
      const int value =
          i < axes ? 1000 + ((SDL_JoystickGetAxis(joystick, i) + 32768) * 1000) / 65536 : 1500;
      datagram[2 * i] = static_cast<unsigned char>(value & 0xFF);
      datagram[2 * i + 1] = static_cast<unsigned char>(value >> 8);
    }
    for (int i = 0; i < 16; ++i) {
      const int value =
          i < buttons ? (SDL_JoystickGetButton(joystick, i) != 0 ? 2000 : 1000) : 1500;
      datagram[16 + 2 * i] = static_cast<unsigned char>(value & 0xFF);
      datagram[17 + 2 * i] = static_cast<unsigned char>(value >> 8);
    }
    if (!onChange || std::memcmp(datagram, sent, sizeof datagram) != 0) {
      sendto(fd, datagram, sizeof datagram, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
      std::memcpy(sent, datagram, sizeof datagram);
    }
    if (periodMs > 0) {
      if (!onChange) {
        clock_gettime(CLOCK_MONOTONIC, &deadline);
      }
      deadline.tv_sec += periodMs / 1000;
      deadline.tv_nsec += (periodMs % 1000) * 1000000L;
      if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000L;
      }
      while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) != 0) {
      }
    }
  }
  close(fd);
  SDL_JoystickClose(joystick);
  SDL_Quit();
  return 0;
}
