// A flood for the guard's figures: frames of 24 channels from one socket bound to FROM, to
// ADDRESS:1066, at about RATE a second (0: as fast as it can), until SIGTERM; then prints how many
// it sent and over how long, as "<datagrams> <seconds>".
//   flood ADDRESS RATE FROM

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {
volatile std::sig_atomic_t stop = 0;
void onTerm(int) { stop = 1; }

double seconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}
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
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(1066);
  inet_pton(AF_INET, argv[1], &to.sin_addr);
  if (bind(fd, reinterpret_cast<const sockaddr*>(&from), sizeof from) != 0 ||
      connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) {
    std::perror("flood");
    return 1;
  }
  const long rate = std::atol(argv[2]);
  std::uint16_t frame[24];
  for (std::uint16_t& channel : frame) {
    channel = 1500;
  }
  // A hundred at a time in one call, then a pause to the rate's schedule.
  constexpr unsigned kBurst = 100;
  std::array<iovec, kBurst> vectors{};
  std::array<mmsghdr, kBurst> messages{};
  for (unsigned i = 0; i < kBurst; ++i) {
    vectors[i] = {frame, sizeof frame};
    messages[i].msg_hdr.msg_iov = &vectors[i];
    messages[i].msg_hdr.msg_iovlen = 1;
  }
  timespec next{};
  clock_gettime(CLOCK_MONOTONIC, &next);
  const long burstNs = rate > 0 ? kBurst * 1000000000L / rate : 0;
  unsigned long long sent = 0;
  const double started = seconds();
  while (stop == 0) {
    const int count = sendmmsg(fd, messages.data(), kBurst, 0);
    sent += count > 0 ? static_cast<unsigned long long>(count) : 0;
    if (burstNs == 0) {
      continue;
    }
    next.tv_nsec += burstNs;
    while (next.tv_nsec >= 1000000000L) {
      next.tv_nsec -= 1000000000L;
      ++next.tv_sec;
    }
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
  }
  std::printf("%llu %.3f\n", sent, seconds() - started);
  close(fd);
  return 0;
}
