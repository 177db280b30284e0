#include "e2e/ProgramRunner.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kLongestRun = std::chrono::seconds(30);

std::string temporaryPath() {
  char path[] = "/tmp/joystick-udp-test-XXXXXX";
  const int fd = mkstemp(path);
  close(fd);
  return path;
}

std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> all;
  for (std::string& text : texts) {
    all.push_back(text.data());
  }
  all.push_back(nullptr);
  return all;
}

std::vector<std::string> currentEnvironment() {
  std::vector<std::string> environment;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    environment.emplace_back(*variable);
  }
  return environment;
}

struct Spawned {
  pid_t pid = -1;
  int out = -1;
  int err = -1;  // at its end at once when the streams are merged
};

// Starts executable with these arguments (argument 0 first) and environment, its standard
// output and standard error each on a pipe, or both on the first one when merged.
Spawned spawn(const char* executable, std::vector<std::string> arguments,
              std::vector<std::string> environment, bool merge) {
  Spawned child;
  int outPipe[2];
  int errPipe[2];
  if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0) {
    return child;
  }
  std::vector<char*> argv = pointers(arguments);
  std::vector<char*> envp = pointers(environment);
  child.pid = fork();
  if (child.pid == 0) {
    dup2(outPipe[1], 1);
    dup2(merge ? outPipe[1] : errPipe[1], 2);
    execve(executable, argv.data(), envp.data());
    _exit(127);
  }
  close(outPipe[1]);
  close(errPipe[1]);
  child.out = outPipe[0];
  child.err = errPipe[0];
  return child;
}

// The exit status, or the signal that ended the process.
void readStatus(int status, int& exitStatus, int& terminatedBy) {
  if (WIFEXITED(status)) {
    exitStatus = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    terminatedBy = WTERMSIG(status);
  }
}

bool readInto(int fd, std::string& text) {
  char buffer[4096];
  const ssize_t n = read(fd, buffer, sizeof buffer);
  if (n > 0) {
    text.append(buffer, static_cast<std::size_t>(n));
  }
  return n > 0;
}

}  // namespace

std::string pad(int axes, int buttons, int hats, const std::string& name) {
  return std::to_string(axes) + "," + std::to_string(buttons) + "," + std::to_string(hats) + "," +
         name;
}

RunResult runProgram(const RunOptions& options) {
  RunResult result;
  std::unique_ptr<UdpReceiver> receiver;
  if (options.receiveOn != nullptr) {
    receiver = std::make_unique<UdpReceiver>(options.receiveOn);
    if (!receiver->bound()) {
      result.err = std::string("test could not bind ") + options.receiveOn + ":1066";
      return result;
    }
  }
  const std::string log = temporaryPath();

  std::vector<std::string> environment = currentEnvironment();
  environment.push_back(std::string("LD_PRELOAD=") + VIRTUAL_JOYSTICK_PRELOAD);
  // The sanitizer runtime would refuse to start behind a preloaded library.
  environment.push_back("ASAN_OPTIONS=verify_asan_link_order=0");
  environment.push_back("VJOY_LOG=" + log);
  environment.insert(environment.end(), options.environment.begin(), options.environment.end());

  std::vector<std::string> arguments{options.programPath ? options.programPath
                                                         : options.executable};
  arguments.insert(arguments.end(), options.arguments.begin(), options.arguments.end());

  const Spawned spawned = spawn(options.executable, arguments, environment, options.mergeStreams);
  if (spawned.pid < 0) {
    return result;
  }
  const pid_t child = spawned.pid;

  const auto deadline = Clock::now() + kLongestRun;
  Clock::time_point signalled{};
  bool outOpen = true;
  bool errOpen = true;
  int status = 0;
  bool ended = false;
  while (!ended || outOpen || errOpen) {
    std::vector<pollfd> watched;
    auto watch = [&watched](int fd) { watched.push_back(pollfd{fd, POLLIN, 0}); };
    if (outOpen) {
      watch(spawned.out);
    }
    if (errOpen) {
      watch(spawned.err);
    }
    if (receiver) {
      watch(static_cast<int>(receiver->socket()));
    }
    poll(watched.data(), watched.size(), 10);
    for (const pollfd& ready : watched) {
      if ((ready.revents & (POLLIN | POLLHUP)) == 0) {
        continue;
      }
      if (ready.fd == spawned.out) {
        outOpen = readInto(ready.fd, result.out);
      } else if (ready.fd == spawned.err) {
        errOpen = readInto(ready.fd, result.err);
      } else {
        for (Datagram& datagram : receiver->drain()) {
          result.datagrams.push_back(std::move(datagram));
        }
      }
    }
    if (options.signal != 0 && signalled == Clock::time_point{} &&
        result.out.find(options.signalAfter) != std::string::npos) {
      signalled = Clock::now();
      kill(child, options.signal);
    }
    if (!ended && waitpid(child, &status, WNOHANG) == child) {
      ended = true;
      if (signalled != Clock::time_point{}) {
        result.signalToEnd = Clock::now() - signalled;
      }
    }
    const bool ignoredSignal =
        signalled != Clock::time_point{} && Clock::now() - signalled > std::chrono::seconds(2);
    if (!ended && (Clock::now() > deadline || ignoredSignal)) {
      result.timedOut = true;
      kill(child, SIGKILL);
    }
  }
  close(spawned.out);
  close(spawned.err);
  if (receiver) {
    for (Datagram& datagram : receiver->drain()) {
      result.datagrams.push_back(std::move(datagram));
    }
  }
  readStatus(status, result.status, result.terminatedBy);
  std::ifstream calls(log);
  for (std::string line; std::getline(calls, line);) {
    ++result.sdlInits;
  }
  std::remove(log.c_str());
  return result;
}

BackgroundProcess::BackgroundProcess(std::vector<std::string> arguments) {
  const Spawned spawned = spawn(arguments[0].c_str(), arguments, currentEnvironment(), false);
  pid_ = spawned.pid;
  out_ = spawned.out;
  err_ = spawned.err;
}

BackgroundProcess::~BackgroundProcess() {
  if (pid_ > 0) {
    stop(SIGKILL);
  }
}

BackgroundProcess::Ended BackgroundProcess::stop(int signal) {
  Ended ended;
  const auto signalled = Clock::now();
  kill(pid_, signal);
  int status = 0;
  bool exited = false;
  bool outOpen = true;
  bool errOpen = true;
  while (!exited || outOpen || errOpen) {
    pollfd watched[2] = {{outOpen ? out_ : -1, POLLIN, 0}, {errOpen ? err_ : -1, POLLIN, 0}};
    poll(watched, 2, 10);
    if (outOpen && (watched[0].revents & (POLLIN | POLLHUP)) != 0) {
      outOpen = readInto(out_, ended.out);
    }
    if (errOpen && (watched[1].revents & (POLLIN | POLLHUP)) != 0) {
      errOpen = readInto(err_, ended.err);
    }
    if (!exited && waitpid(pid_, &status, WNOHANG) == pid_) {
      exited = true;
      ended.afterSignal = Clock::now() - signalled;
    }
    if (!exited && Clock::now() - signalled > std::chrono::seconds(5)) {
      kill(pid_, SIGKILL);
    }
  }
  close(out_);
  close(err_);
  pid_ = -1;
  readStatus(status, ended.status, ended.terminatedBy);
  return ended;
}

bool waitUntilListening(const char* address) {
  const auto deadline = Clock::now() + std::chrono::seconds(5);
  while (Clock::now() < deadline) {
    if (!UdpReceiver(address).bound()) {
      return true;
    }
    usleep(10'000);
  }
  return false;
}
