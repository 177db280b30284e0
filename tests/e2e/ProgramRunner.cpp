#include "e2e/ProgramRunner.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kLongestRun = std::chrono::seconds(30);

std::string temporaryPath() {
  char path[] = "/tmp/joystick-udp-test-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) {
    ADD_FAILURE() << "cannot make a temporary file: " << std::strerror(errno);
    return "/dev/null";
  }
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

std::string nameOf(const std::string& entry) { return entry.substr(0, entry.find('=')); }

struct Spawned {
  pid_t pid = -1;
  int out = -1;
  int err = -1;  // at its end at once when the streams are merged
};

// Fills a pipe to the brim, as a reader that stopped long ago would leave it.
void fill(int writeEnd) {
  fcntl(writeEnd, F_SETPIPE_SZ, 4096);
  fcntl(writeEnd, F_SETFL, O_NONBLOCK);
  const std::string block(4096, 'x');
  while (write(writeEnd, block.data(), block.size()) > 0) {
  }
  fcntl(writeEnd, F_SETFL, 0);
}

// Starts executable with these arguments (argument 0 first) and environment, its standard
// output and standard error each on a pipe, or both on the first one when merged, or its output
// to /dev/null when discarded. A failure to start fails the calling test; one to execute shows
// as status 127 with the reason on stderr.
Spawned spawn(const char* executable, std::vector<std::string> arguments,
              std::vector<std::string> environment, bool merge, bool outFull = false,
              bool errFull = false, bool outDiscarded = false) {
  Spawned child;
  int outPipe[2];
  int errPipe[2];
  if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "cannot make pipes for " << executable << ": " << std::strerror(errno);
    return child;
  }
  // The program drops a line the pipe has no room for; the largest test line is 100 kB.
  for (const int fd : {outPipe[1], errPipe[1]}) {
    fcntl(fd, F_SETPIPE_SZ, 1 << 20);
  }
  if (outFull) {
    fill(outPipe[1]);
  }
  if (errFull) {
    fill(errPipe[1]);
  }
  std::vector<char*> argv = pointers(arguments);
  std::vector<char*> envp = pointers(environment);
  child.pid = fork();
  if (child.pid == 0) {
    signal(SIGPIPE, SIG_DFL);  // as a shell starts a program, whatever the test runner ignores
    dup2(outPipe[1], 1);
    dup2(merge ? outPipe[1] : errPipe[1], 2);
    if (outDiscarded) {
      dup2(open("/dev/null", O_WRONLY), 1);
    }
    execve(executable, argv.data(), envp.data());
    dprintf(2, "cannot run %s: %s\n", executable, std::strerror(errno));
    _exit(127);
  }
  close(outPipe[1]);
  close(errPipe[1]);
  if (child.pid < 0) {
    ADD_FAILURE() << "cannot start " << executable << ": " << std::strerror(errno);
    close(outPipe[0]);
    close(errPipe[0]);
    return child;
  }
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

// Reads what is there; counts a read that ends inside a line although it did not fill the
// buffer, which a line written in pieces shows as.
bool readInto(int fd, std::string& text, int* partialReads = nullptr) {
  char buffer[4096];
  const ssize_t n = read(fd, buffer, sizeof buffer);
  if (n > 0) {
    text.append(buffer, static_cast<std::size_t>(n));
    if (partialReads != nullptr && static_cast<std::size_t>(n) < sizeof buffer &&
        buffer[n - 1] != '\n') {
      ++*partialReads;
    }
  }
  return n > 0;
}

std::size_t lineCount(const std::string& text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// The inodes of the sockets a process holds open.
std::set<unsigned long> socketsOf(pid_t pid) {
  std::set<unsigned long> inodes;
  const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
  DIR* fds = opendir(folder.c_str());
  if (fds == nullptr) {
    return inodes;
  }
  while (const dirent* entry = readdir(fds)) {
    char target[64] = {};
    const std::string link = folder + "/" + entry->d_name;
    unsigned long inode = 0;
    if (readlink(link.c_str(), target, sizeof target - 1) > 0 &&
        std::sscanf(target, "socket:[%lu]", &inode) == 1) {
      inodes.insert(inode);
    }
  }
  closedir(fds);
  return inodes;
}

}  // namespace

std::string pad(int axes, int buttons, int hats, const std::string& name) {
  return std::to_string(axes) + "," + std::to_string(buttons) + "," + std::to_string(hats) + "," +
         name;
}

std::vector<std::string> childEnvironment(const std::vector<std::string>& settings) {
  std::set<std::string> replaced{"LD_PRELOAD"};
  for (const std::string& setting : settings) {
    replaced.insert(nameOf(setting));
  }
  std::vector<std::string> environment;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    const std::string entry = *variable;
    const std::string name = nameOf(entry);
    if (replaced.count(name) == 0 && name.rfind("VJOY_", 0) != 0) {
      environment.push_back(entry);
    }
  }
  environment.insert(environment.end(), settings.begin(), settings.end());
  return environment;
}

RunResult runProgram(const RunOptions& options) {
  RunResult result;
  std::unique_ptr<UdpReceiver> receiver;
  if (options.receiveOn != nullptr) {
    receiver = std::make_unique<UdpReceiver>(options.receiveOn);
    if (!receiver->bound()) {
      ADD_FAILURE() << "the test cannot bind " << options.receiveOn
                    << ":1066: " << std::strerror(receiver->bindError());
      return result;
    }
  }
  const std::string log = temporaryPath();

  std::vector<std::string> settings{
      std::string("LD_PRELOAD=") + VIRTUAL_JOYSTICK_PRELOAD,
      // The sanitizer runtime would refuse to start behind a preloaded library.
      "ASAN_OPTIONS=verify_asan_link_order=0", "VJOY_LOG=" + log};
  settings.insert(settings.end(), options.environment.begin(), options.environment.end());

  std::vector<std::string> arguments{options.programPath ? options.programPath
                                                         : options.executable};
  arguments.insert(arguments.end(), options.arguments.begin(), options.arguments.end());

  const Spawned spawned = spawn(options.executable, arguments, childEnvironment(settings),
                                options.mergeStreams, options.outFull, options.errFull);
  if (spawned.pid < 0) {
    return result;
  }
  const pid_t child = spawned.pid;

  const auto started = Clock::now();
  const auto deadline = started + kLongestRun;
  Clock::time_point signalled{};
  // A full pipe is held open but never read.
  bool outOpen = !options.outFull;
  bool errOpen = !options.errFull;
  bool outClosed = false;  // by the test, as a reader that went away
  auto take = [&](std::vector<Datagram> datagrams) {
    for (Datagram& datagram : datagrams) {
      result.arrivals.push_back(datagram.arrival);
      if (!options.arrivalsOnly) {
        result.datagrams.push_back(std::move(datagram));
      }
    }
  };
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
        outOpen = readInto(ready.fd, result.out, &result.partialReads);
        if (options.closeOutAfterLines > 0 &&
            lineCount(result.out) >= static_cast<std::size_t>(options.closeOutAfterLines)) {
          close(spawned.out);  // the reader goes away, as head does
          outOpen = false;
          outClosed = true;
        }
      } else if (ready.fd == spawned.err) {
        errOpen = readInto(ready.fd, result.err, &result.partialReads);
      } else {
        take(receiver->drain());
      }
    }
    const bool signalDue = options.signalAfterTime.count() > 0
                               ? Clock::now() - started >= options.signalAfterTime
                               : result.out.find(options.signalAfter) != std::string::npos;
    // The child is signalled only while it has not been waited for, so its pid is still its own.
    if (!ended && options.signal != 0 && signalled == Clock::time_point{} && signalDue) {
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
  if (!outClosed) {
    close(spawned.out);
  }
  close(spawned.err);
  if (receiver) {
    take(receiver->drain());
  }
  readStatus(status, result.status, result.terminatedBy);
  std::ifstream calls(log);
  for (std::string line; std::getline(calls, line);) {
    ++result.sdlInits;
  }
  std::remove(log.c_str());
  return result;
}

BackgroundProcess::BackgroundProcess(std::vector<std::string> arguments, Output output) {
  const Spawned spawned = spawn(arguments[0].c_str(), arguments, childEnvironment({}), false,
                                output == Output::Full, false, output == Output::Discarded);
  pid_ = spawned.pid;
  out_ = spawned.out;
  err_ = spawned.err;
}

BackgroundProcess::~BackgroundProcess() { stop(SIGKILL); }

bool BackgroundProcess::waitUntilBound(const char* address) const {
  in_addr wanted{};
  if (pid_ <= 0 || inet_pton(AF_INET, address, &wanted) != 1) {
    return false;
  }
  const std::string table = "/proc/" + std::to_string(pid_) + "/net/udp";
  const auto deadline = Clock::now() + std::chrono::seconds(5);
  while (Clock::now() < deadline) {
    const std::set<unsigned long> held = socketsOf(pid_);
    std::ifstream sockets(table);
    std::string line;
    std::getline(sockets, line);  // the heading
    while (std::getline(sockets, line)) {
      unsigned int local = 0;
      unsigned int port = 0;
      unsigned long inode = 0;
      // sl local rem st tx:rx tr:when retrnsmt uid timeout inode
      if (std::sscanf(line.c_str(), " %*d: %8X:%4X %*s %*s %*s %*s %*s %*s %*s %lu", &local, &port,
                      &inode) == 3 &&
          local == wanted.s_addr && port == 1066 && held.count(inode) != 0) {
        return true;
      }
    }
    siginfo_t info{};
    if (waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
        info.si_pid == pid_) {
      return false;  // ended without binding; stop() collects it
    }
    usleep(5'000);
  }
  return false;
}

BackgroundProcess::Ended BackgroundProcess::stop(int signal) {
  Ended ended;
  if (pid_ <= 0) {
    return ended;
  }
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
