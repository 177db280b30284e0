// The least a receiver can do, as the reference for the monitor's figure: one socket with a big
// buffer, batched receives, nothing else. Ends on SIGTERM and prints how many it received.
//   minimal-receiver ADDRESS

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>

namespace {
volatile std::sig_atomic_t stop = 0;
void onTerm(int) { stop = 1; }
}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: minimal-receiver ADDRESS\n");
    return 2;
  }
  struct sigaction action {};
  action.sa_handler = onTerm;
  sigaction(SIGTERM, &action, nullptr);
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  const int size = 8 << 20;
  if (setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &size, sizeof size) != 0) {
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
  }
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_port = htons(1066);
  inet_aton(argv[1], &local.sin_addr);
  if (bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
    std::perror("bind");
    return 1;
  }
  constexpr unsigned kBatch = 64;
  static unsigned char buffers[kBatch][64];
  static iovec vectors[kBatch];
  static mmsghdr headers[kBatch];
  for (unsigned i = 0; i < kBatch; ++i) {
    vectors[i] = iovec{buffers[i], sizeof buffers[i]};
    headers[i].msg_hdr.msg_iov = &vectors[i];
    headers[i].msg_hdr.msg_iovlen = 1;
  }
  unsigned long long received = 0;
  while (stop == 0) {
    const int count = recvmmsg(fd, headers, kBatch, MSG_WAITFORONE, nullptr);
    if (count > 0) {
      received += static_cast<unsigned>(count);
    }
  }
  std::printf("%llu\n", received);
  return 0;
}
