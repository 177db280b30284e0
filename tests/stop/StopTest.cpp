// Stops from outside, as this process takes them: the handler marks the first, the waits end at
// once, and what the parent ignored stays ignored.

#include "stop/Stop.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "pacing/Pause.h"

using namespace joystick_udp;

namespace {

using Clock = std::chrono::steady_clock;

struct StopCase {
  const char* what;
  Stop::Exit exit;
  int signal;
};

class Stops : public ::testing::TestWithParam<StopCase> {};

// Returns once the thread sleeps in the kernel (its state in /proc is S), as it does in a pause;
// after 10 s without, or when the state cannot be read, it returns anyway: a stop that comes
// before the pause must end it at once as well.
void asleep(pid_t thread) {
  const std::string path = "/proc/self/task/" + std::to_string(thread) + "/stat";
  for (const auto until = Clock::now() + std::chrono::seconds(10); Clock::now() < until;) {
    std::ifstream stat(path);
    std::string line;
    if (!std::getline(stat, line) || line.rfind(')') == std::string::npos) {
      return;
    }
    if (line.compare(line.rfind(')'), 3, ") S") == 0) {
      return;
    }
    std::this_thread::yield();
  }
}

// A stop sent to the process from another thread ends a long pause at once, with either ending.
TEST_P(Stops, EndAPauseAtOnce) {
  const StopCase& c = GetParam();
  const Stop stop(c.exit);
  EXPECT_FALSE(stop.requested());
  const pid_t waiting = static_cast<pid_t>(syscall(SYS_gettid));
  std::thread sender([&c, waiting] {
    asleep(waiting);
    kill(getpid(), c.signal);
  });
  const Clock::time_point start = Clock::now();
  EXPECT_FALSE(pauseUntil(start + std::chrono::seconds(60), &stop));
  sender.join();
  EXPECT_TRUE(stop.requested());
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(30));
  // Once a stop has come, every pause ends at once.
  EXPECT_FALSE(pauseFor(60000, &stop));
}

INSTANTIATE_TEST_SUITE_P(
    Signals, Stops,
    ::testing::Values(StopCase{"InterruptBySignal", Stop::Exit::BySignal, SIGINT},
                      StopCase{"TerminateBySignal", Stop::Exit::BySignal, SIGTERM},
                      StopCase{"HangUpBySignal", Stop::Exit::BySignal, SIGHUP},
                      StopCase{"QuitBySignal", Stop::Exit::BySignal, SIGQUIT},
                      StopCase{"TerminateWithStatus", Stop::Exit::WithStatus, SIGTERM},
                      StopCase{"QuitWithStatus", Stop::Exit::WithStatus, SIGQUIT}),
    [](const auto& test) { return std::string(test.param.what); });

// A run that never waits (a rate above 1000, a flood drained) keeps the stops blocked on its
// thread all along, and still sees one at once. In a process of its own, the test's single
// thread, as the program's is.
TEST(Stop, ReachesARunThatNeverWaits) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        const Stop stop(Stop::Exit::BySignal);
        kill(getpid(), SIGTERM);
        const Clock::time_point start = Clock::now();
        while (!stop.requested() && Clock::now() - start < std::chrono::seconds(10)) {
        }
        std::_Exit(stop.requested() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// A signal the parent set to be ignored (nohup) is no stop, and stays ignored after the Stop.
TEST(Stop, LeavesAnIgnoredSignalIgnored) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  struct sigaction before {};
  sigaction(SIGHUP, &ignore, &before);
  {
    const Stop stop(Stop::Exit::BySignal);
    kill(getpid(), SIGHUP);
    EXPECT_TRUE(pauseFor(20, &stop));
    EXPECT_FALSE(stop.requested());
  }
  struct sigaction after {};
  sigaction(SIGHUP, nullptr, &after);
  EXPECT_EQ(after.sa_handler, SIG_IGN);
  sigaction(SIGHUP, &before, nullptr);
}

// A stop that comes once the run no longer waits (its end decided), before or after the Stop
// goes, changes nothing: the process goes on to end by itself.
TEST(Stop, ChangesNothingOnceTheRunIsOver) {
  {
    const Stop stop(Stop::Exit::BySignal);
    kill(getpid(), SIGTERM);
  }
  kill(getpid(), SIGINT);
  SUCCEED() << "still running";
}

}  // namespace
