#include <pthread.h>
#include <signal.h>

#include <cerrno>
#include <initializer_list>

#include "app/StopDatagram.h"

namespace {

pthread_t mainThread;

// The threads of SDL and of the console lines may take the signal; the datagram goes out on the
// program's own thread, which no handler can interrupt half-way through a publish.
void onStop(int signal) {
  if (pthread_equal(pthread_self(), mainThread) == 0) {
    pthread_kill(mainThread, signal);
    return;
  }
  const int saved = errno;
  sendStopDatagram(false);
  // The stop ends the program as it would have: by the signal, once this handler returns.
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  sigemptyset(&standard.sa_mask);
  sigaction(signal, &standard, nullptr);
  raise(signal);
  errno = saved;
}

}  // namespace

void armStopDatagram(SocketHandle socket, const SocketAddress& destination) {
  rememberStopDestination(socket, destination);
  mainThread = pthread_self();
  struct sigaction action {};
  action.sa_handler = onStop;
  sigemptyset(&action.sa_mask);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    sigaction(signal, &action, nullptr);
  }
}
