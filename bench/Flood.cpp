// A flood for the guard's figures: frames of 24 channels from one socket bound to FROM, to
// ADDRESS:1066, at about RATE a second, until SIGTERM.
//   flood ADDRESS RATE FROM

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {
volatile std::sig_atomic_t stop = 0;
void onTerm(int) { stop = 1; }
}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: flood ADDRESS RATE FROM\n");
    return 2;
  }
  struct sigaction action {};
  action.sa_handler = onTerm;
  sigaction(SIGTERM, &action, nullptr);
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in from{};
  from.sin_family = AF_INET;
  inet_pton(AF_INET, argv[3], &from.sin_addr);
  if (bind(fd, reinterpret_cast<const sockaddr*>(&from), sizeof from) != 0) {
    std::perror("flood: bind");
    return 1;
  }
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(1066);
  inet_pton(AF_INET, argv[1], &to.sin_addr);
  const long rate = std::atol(argv[2]);
  std::uint16_t frame[24];
  for (std::uint16_t& channel : frame) {
    channel = 1500;
  }
  // A hundred at a time, then a pause to the rate's schedule.
  timespec next{};
  clock_gettime(CLOCK_MONOTONIC, &next);
  const long burstNs = 100 * 1000000000L / rate;
  while (stop == 0) {
    for (int i = 0; i < 100; ++i) {
      sendto(fd, frame, sizeof frame, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    }
    next.tv_nsec += burstNs;
    while (next.tv_nsec >= 1000000000L) {
      next.tv_nsec -= 1000000000L;
      ++next.tv_sec;
    }
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
  }
  close(fd);
  return 0;
}
