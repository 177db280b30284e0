#include "e2e/ProgramRunner.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <thread>

#include "support/TemporaryFile.h"
#include "support/TestPad.h"
#include "wire/FrameCodec.h"

extern char** environ;

namespace joystick_udp {

namespace {

using Clock = std::chrono::steady_clock;
// How long a run may take, and how long a program may take to end once signalled, before it is
// killed and the test fails: far longer than any of them takes on a loaded machine.
constexpr auto kLongestRun = std::chrono::seconds(30);
constexpr auto kLongestStop = std::chrono::seconds(10);

// A file of the test's own for the preloaded library's log; empty, after failing the test, when
// none can be made.
std::string temporaryPath() {
  char path[] = "/tmp/joystick-udp-test-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) {
    ADD_FAILURE() << "cannot make a temporary file: " << std::strerror(errno);
    return "";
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

// The folder and the file name of a path.
std::string folderOf(const std::string& path) { return path.substr(0, path.rfind('/')); }
std::string fileOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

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

// Where a child's standard output and error go: each to a pipe of its own that the test reads,
// unless told otherwise.
struct Streams {
  bool merge = false;    // standard error into the standard output pipe
  bool outFull = false;  // a pipe that is full from the start
  bool errFull = false;
  // Standard output to this file (/dev/null, /dev/full, a file made new), and standard error
  // with it when merged.
  const char* outFile = nullptr;
  bool terminal = false;     // both on a new 80x24 terminal; the test holds its other side
  std::vector<int> ignored;  // signals the program starts with ignored
  int input = -1;            // standard input from this descriptor, where set
  bool closeInput = false;   // or none at all
};

// Starts executable with these arguments (argument 0 first) and environment, its streams as
// asked. A failure to start fails the calling test; one to execute shows as status 127 with the
// reason on stderr.
Spawned spawn(const char* executable, std::vector<std::string> arguments,
              std::vector<std::string> environment, const Streams& streams) {
  Spawned child;
  int outPipe[2];
  int errPipe[2];
  if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "cannot make pipes for " << executable << ": " << std::strerror(errno);
    return child;
  }
  int master = -1;
  int slave = -1;
  winsize size{};
  size.ws_col = 80;
  size.ws_row = 24;
  if (streams.terminal && openpty(&master, &slave, nullptr, nullptr, &size) != 0) {
    ADD_FAILURE() << "cannot make a terminal for " << executable << ": " << std::strerror(errno);
    return child;
  }
  // The program drops a line the pipe has no room for; the largest test line is 100 kB.
  for (const int fd : {outPipe[1], errPipe[1]}) {
    fcntl(fd, F_SETPIPE_SZ, 1 << 20);
  }
  if (streams.outFull) {
    fill(outPipe[1]);
  }
  if (streams.errFull) {
    fill(errPipe[1]);
  }
  std::vector<char*> argv = pointers(arguments);
  std::vector<char*> envp = pointers(environment);
  child.pid = fork();
  if (child.pid == 0) {
    signal(SIGPIPE, SIG_DFL);  // as a shell starts a program, whatever the test runner ignores
    for (const int ignored : streams.ignored) {
      signal(ignored, SIG_IGN);
    }
    if (streams.input >= 0) {
      dup2(streams.input, 0);
    }
    if (streams.closeInput) {
      close(0);
    }
    dup2(outPipe[1], 1);
    dup2(streams.merge ? outPipe[1] : errPipe[1], 2);
    if (streams.outFile != nullptr) {
      dup2(open(streams.outFile, O_WRONLY | O_CREAT | O_TRUNC, 0600), 1);
      if (streams.merge) {
        dup2(1, 2);
      }
    }
    if (streams.terminal) {
      dup2(slave, 1);
      dup2(slave, 2);
    }
    execve(executable, argv.data(), envp.data());
    dprintf(2, "cannot run %s: %s\n", executable, std::strerror(errno));
    _exit(127);
  }
  close(outPipe[1]);
  close(errPipe[1]);
  if (streams.terminal) {
    close(slave);
    close(outPipe[0]);
    outPipe[0] = master;  // what the program writes comes out here
  }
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

// What the loop that follows a child to its end watches and does besides reading its pipes.
struct Watch {
  bool readOut = true;  // false for a pipe that is held full and never read
  bool readErr = true;
  int closeOutAfterLines = 0;  // 0, or stop reading standard output after so many lines
  int partialReads = 0;
  int extra = -1;  // a further descriptor to poll, and what to do when it is readable
  std::function<void()> onExtra;
  int signal = 0;                  // sent once signalDue() says so
  std::vector<int> thenSignals;    // sent right after it
  std::function<void()> atSignal;  // done then, where set
  std::function<bool(const std::string& out)> signalDue;
  std::function<void(const std::string& out)> onProgress;  // after each look, where set
  Clock::duration patience = kLongestRun;                  // from the start, until it is killed
};

struct Followed {
  long maxResidentKiB = 0;
  int status = -1;
  int terminatedBy = 0;
  bool killed = false;
  Clock::duration afterSignal{};
};

// Follows the child until it has ended and both of its pipes are closed, appending what it
// prints to out and err. It is signalled at most once, and killed when it outlasts the watch's
// patience or kLongestStop after the signal; it is never signalled once waited for, so its pid
// is still its own.
Followed follow(const Spawned& child, Watch& watch, std::string& out, std::string& err) {
  Followed followed;
  const auto started = Clock::now();
  Clock::time_point signalled{};
  bool outOpen = watch.readOut;
  bool errOpen = watch.readErr;
  bool outClosed = false;  // by the loop, as a reader that went away
  bool ended = false;
  int status = 0;
  while (!ended || outOpen || errOpen) {
    pollfd watched[3] = {{outOpen ? child.out : -1, POLLIN, 0},
                         {errOpen ? child.err : -1, POLLIN, 0},
                         {watch.extra, POLLIN, 0}};
    poll(watched, 3, 10);
    if (outOpen && (watched[0].revents & (POLLIN | POLLHUP)) != 0) {
      outOpen = readInto(child.out, out, &watch.partialReads);
      if (watch.closeOutAfterLines > 0 &&
          lineCount(out) >= static_cast<std::size_t>(watch.closeOutAfterLines)) {
        close(child.out);  // the reader goes away, as head does
        outOpen = false;
        outClosed = true;
      }
    }
    if (errOpen && (watched[1].revents & (POLLIN | POLLHUP)) != 0) {
      errOpen = readInto(child.err, err, &watch.partialReads);
    }
    if ((watched[2].revents & POLLIN) != 0) {
      watch.onExtra();
    }
    if (watch.onProgress) {
      watch.onProgress(out);
    }
    if (!ended && (watch.signal != 0 || watch.atSignal) && signalled == Clock::time_point{} &&
        watch.signalDue(out)) {
      signalled = Clock::now();
      if (watch.atSignal) {
        watch.atSignal();
      }
      if (watch.signal != 0) {
        kill(child.pid, watch.signal);
      }
      for (const int then : watch.thenSignals) {
        kill(child.pid, then);
      }
    }
    rusage usage{};
    if (!ended && wait4(child.pid, &status, WNOHANG, &usage) == child.pid) {
      followed.maxResidentKiB = usage.ru_maxrss;
      ended = true;
      if (signalled != Clock::time_point{}) {
        followed.afterSignal = Clock::now() - signalled;
      }
    }
    const bool outlasted =
        Clock::now() - started > watch.patience ||
        (signalled != Clock::time_point{} && Clock::now() - signalled > kLongestStop);
    if (!ended && outlasted && !followed.killed) {
      followed.killed = true;
      kill(child.pid, SIGKILL);
    }
  }
  if (!outClosed) {
    close(child.out);
  }
  close(child.err);
  if (WIFEXITED(status)) {
    followed.status = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    followed.terminatedBy = WTERMSIG(status);
  }
  return followed;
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

std::vector<std::string> testPad(int passes, const std::string& others) {
  std::string axes;
  for (const std::int16_t position : TestPad::kPositions) {
    axes += (axes.empty() ? "" : ",") + std::to_string(position);
  }
  std::string buttons;
  for (const bool pressed : TestPad::kPressed) {
    buttons += pressed ? '1' : '0';
  }
  return {"VJOY_DEVICES=" + pad(TestPad::kAxes, TestPad::kButtons, TestPad::kHats, TestPad::kName) +
              others,
          "VJOY_AXES=" + axes, "VJOY_BUTTONS=" + buttons, "VJOY_PASSES=" + std::to_string(passes)};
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

std::string commandOutput(const std::string& command, const std::string& input) {
  const TemporaryFile given(input);
  const std::string line = command + " < '" + given.path() + "'";
  FILE* output = popen(line.c_str(), "r");
  if (output == nullptr) {
    ADD_FAILURE() << "cannot run " << line;
    return {};
  }
  std::string text;
  char buffer[4096];
  for (std::size_t got = 0; (got = std::fread(buffer, 1, sizeof buffer, output)) > 0;) {
    text.append(buffer, got);
  }
  EXPECT_EQ(pclose(output), 0) << line;
  return text;
}

void sendRaw(const char* address, const std::vector<unsigned char>& bytes, std::uint16_t port) {
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  inet_pton(AF_INET, address, &to.sin_addr);
  sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
  close(fd);
}

std::vector<std::string> withVirtualJoysticks(const std::vector<std::string>& settings) {
  // The loader splits LD_PRELOAD at spaces, so the library is named without its folder, which
  // the loader then searches like any library's, and a checkout whose path holds a space works.
  const std::string preload = VIRTUAL_JOYSTICK_PRELOAD;
  const char* const libraries = std::getenv("LD_LIBRARY_PATH");
  std::vector<std::string> all{
      "LD_PRELOAD=" + fileOf(preload),
      "LD_LIBRARY_PATH=" + folderOf(preload) +
          (libraries != nullptr && *libraries != '\0' ? ":" + std::string(libraries) : ""),
      // The sanitizer runtime would refuse to start behind a preloaded library.
      "ASAN_OPTIONS=verify_asan_link_order=0"};
  all.insert(all.end(), settings.begin(), settings.end());
  return all;
}

RunResult runProgram(const RunOptions& options) {
  RunResult result;
  std::unique_ptr<UdpReceiver> receiver;
  if (options.receiveOn != nullptr) {
    receiver = std::make_unique<UdpReceiver>(options.receiveOn, options.receivePort);
    if (!receiver->bound()) {
      ADD_FAILURE() << "the test cannot bind " << options.receiveOn << ":" << options.receivePort
                    << ": " << std::strerror(receiver->bindError());
      return result;
    }
  }
  const std::string log = temporaryPath();
  if (log.empty()) {
    return result;
  }
  std::vector<std::string> settings = withVirtualJoysticks(options.environment);
  settings.push_back("VJOY_LOG=" + log);

  std::vector<std::string> arguments{options.programPath ? options.programPath
                                                         : options.executable};
  arguments.insert(arguments.end(), options.arguments.begin(), options.arguments.end());

  Streams streams;
  streams.merge = options.mergeStreams;
  streams.outFile = options.outToFile.empty() ? nullptr : options.outToFile.c_str();
  streams.outFull = options.outFull;
  streams.errFull = options.errFull;
  streams.terminal = options.unreadTerminal;
  streams.ignored = options.ignoredSignals;
  streams.closeInput = options.closeInput;
  int input[2] = {-1, -1};
  if (options.feed && pipe2(input, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "cannot make a pipe for the input: " << std::strerror(errno);
    return result;
  }
  streams.input = input[0];
  const Spawned spawned = spawn(options.executable, arguments, childEnvironment(settings), streams);
  if (input[0] >= 0) {
    close(input[0]);
  }
  FeedProgress progress;
  std::thread feeder;
  if (options.feed) {
    feeder = std::thread([&options, &progress, fd = input[1]] {
      signal(SIGPIPE, SIG_IGN);  // a program that ended costs the rest of the input only
      options.feed(fd, progress);
      close(fd);
    });
  }
  if (spawned.pid < 0) {
    progress.ended();
    if (feeder.joinable()) {
      feeder.join();
    }
    std::remove(log.c_str());
    return result;
  }
  auto take = [&](std::vector<Datagram> datagrams) {
    for (Datagram& datagram : datagrams) {
      result.arrivals.push_back(datagram.arrival);
      if (!options.arrivalsOnly) {
        result.datagrams.push_back(std::move(datagram));
      }
    }
  };
  Watch watch;
  watch.readOut = !options.outFull && !options.unreadTerminal;
  watch.readErr = !options.errFull;
  watch.closeOutAfterLines = options.closeOutAfterLines;
  if (receiver) {
    watch.extra = static_cast<int>(receiver->socket());
    watch.onExtra = [&] { take(receiver->drain()); };
  }
  watch.signal = options.signal;
  watch.thenSignals = options.thenSignals;
  watch.atSignal = options.atSignal;
  watch.signalDue = [&](const std::string& out) {
    if (options.signalWhen) {
      return options.signalWhen(out, result.datagrams);
    }
    return options.signalAfterDatagrams > 0 ? result.arrivals.size() >= options.signalAfterDatagrams
                                            : out.find(options.signalAfter) != std::string::npos;
  };
  if (options.feed) {
    watch.onProgress = [&](const std::string& out) {
      progress.update(out, result.arrivals.size());
    };
  }
  const Followed followed = follow(spawned, watch, result.out, result.err);
  progress.ended();
  if (feeder.joinable()) {
    feeder.join();
  }
  if (receiver) {
    take(receiver->drain());
  }
  result.status = followed.status;
  result.maxResidentKiB = followed.maxResidentKiB;
  result.terminatedBy = followed.terminatedBy;
  result.timedOut = followed.killed;
  result.partialReads = watch.partialReads;
  if (followed.killed) {
    ADD_FAILURE() << options.executable << " did not end in time, and was killed";
  }
  std::ifstream calls(log);
  for (std::string line; std::getline(calls, line);) {
    result.sdlInits += line == "SDL_Init" ? 1 : 0;
  }
  std::remove(log.c_str());
  return result;
}

void FeedProgress::update(const std::string& out, std::size_t datagrams) {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (out.size() != out_.size() || datagrams != datagrams_) {
    out_ = out;
    datagrams_ = datagrams;
    changed_.notify_all();
  }
}

void FeedProgress::ended() {
  const std::lock_guard<std::mutex> lock(mutex_);
  ended_ = true;
  changed_.notify_all();
}

bool FeedProgress::waitUntil(const std::function<bool()>& done) {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait_for(lock, std::chrono::seconds(10), [&] { return done() || ended_; });
  return done();
}

bool FeedProgress::waitForDatagrams(std::size_t count) {
  return waitUntil([&] { return datagrams_ >= count; });
}

bool FeedProgress::waitForText(const std::string& text) {
  return waitUntil([&] { return out_.find(text) != std::string::npos; });
}

BackgroundProcess::BackgroundProcess(std::vector<std::string> arguments, Output output,
                                     const std::vector<std::string>& environment)
    : unreadOutput_(output == Output::Full || output == Output::UnreadTerminal) {
  Streams streams;
  streams.outFull = output == Output::Full;
  streams.outFile = output == Output::Discarded    ? "/dev/null"
                    : output == Output::DeviceFull ? "/dev/full"
                                                   : nullptr;
  streams.terminal = output == Output::Terminal || output == Output::UnreadTerminal;
  const Spawned spawned =
      spawn(arguments[0].c_str(), arguments, childEnvironment(environment), streams);
  pid_ = spawned.pid;
  out_ = spawned.out;
  err_ = spawned.err;
}

BackgroundProcess::~BackgroundProcess() { stop(SIGKILL); }

bool BackgroundProcess::waitUntilBound(const char* address, std::uint16_t port) const {
  in_addr wanted{};
  if (pid_ <= 0 || inet_pton(AF_INET, address, &wanted) != 1) {
    return false;
  }
  const std::string table = "/proc/" + std::to_string(pid_) + "/net/udp";
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  while (Clock::now() < deadline) {
    const std::set<unsigned long> held = socketsOf(pid_);
    std::ifstream sockets(table);
    std::string line;
    std::getline(sockets, line);  // the heading
    while (std::getline(sockets, line)) {
      unsigned int local = 0;
      unsigned int bound = 0;
      unsigned long inode = 0;
      // sl local rem st tx:rx tr:when retrnsmt uid timeout inode
      if (std::sscanf(line.c_str(), " %*d: %8X:%4X %*s %*s %*s %*s %*s %*s %*s %lu", &local, &bound,
                      &inode) == 3 &&
          local == wanted.s_addr && bound == port && held.count(inode) != 0) {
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

bool BackgroundProcess::waitForLines(std::size_t lines, bool error) {
  return waitUntil([lines](const std::string& text) { return lineCount(text) >= lines; }, error);
}

bool BackgroundProcess::waitForText(const std::string& wanted, bool error) {
  return waitUntil(
      [&wanted](const std::string& text) { return text.find(wanted) != std::string::npos; }, error);
}

bool BackgroundProcess::waitUntil(const std::function<bool(const std::string&)>& done, bool error) {
  const int fd = error ? err_ : out_;
  std::string& text = error ? errSoFar_ : outSoFar_;
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  while (pid_ > 0 && fd >= 0 && !done(text) && Clock::now() < deadline) {
    pollfd ready{fd, POLLIN, 0};
    if (poll(&ready, 1, 10) == 1 && !readInto(fd, text)) {
      break;  // the output has ended
    }
  }
  return done(text);
}

void BackgroundProcess::closeOutput() {
  if (out_ >= 0) {
    close(out_);
    out_ = -1;
    unreadOutput_ = true;
  }
}

void BackgroundProcess::signal(int signal) {
  if (pid_ > 0) {
    kill(pid_, signal);
  }
}

BackgroundProcess::Ended BackgroundProcess::stop(int signal) {
  Ended ended;
  if (pid_ <= 0) {
    return ended;
  }
  ended.out = outSoFar_;
  ended.err = errSoFar_;
  Watch watch;
  watch.readOut = !unreadOutput_;
  watch.signal = signal;
  watch.signalDue = [](const std::string&) { return true; };
  const Followed followed = follow(Spawned{pid_, out_, err_}, watch, ended.out, ended.err);
  pid_ = -1;
  ended.status = followed.status;
  ended.terminatedBy = followed.terminatedBy;
  ended.killed = followed.killed;
  ended.afterSignal = followed.afterSignal;
  return ended;
}

}  // namespace joystick_udp
