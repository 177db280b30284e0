#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "support/Hex.h"
#include "support/UdpReceiver.h"

namespace joystick_udp {

// How far a program that runProgram follows has come, for a feed to wait on: runProgram
// updates it as it reads the program's output and its datagrams.
class FeedProgress {
 public:
  FeedProgress() = default;
  FeedProgress(const FeedProgress&) = delete;
  FeedProgress& operator=(const FeedProgress&) = delete;

  // Until so many datagrams have arrived, or standard output holds the text; false after 10 s
  // without, or once the program has ended.
  bool waitForDatagrams(std::size_t count);
  bool waitForText(const std::string& text);

  void update(const std::string& out, std::size_t datagrams);
  void ended();

 private:
  bool waitUntil(const std::function<bool()>& done);

  std::mutex mutex_;
  std::condition_variable changed_;
  std::string out_;
  std::size_t datagrams_ = 0;
  bool ended_ = false;
};

// Runs a built program (joystick-udp unless told otherwise) as a child process with the
// virtual-joystick library preloaded, and gathers what it prints, sends and returns.
struct RunOptions {
  std::vector<std::string> arguments;    // after the program path
  std::vector<std::string> environment;  // NAME=value; each replaces an inherited NAME
  bool mergeStreams = false;             // standard error into the standard output pipe
  std::string outToFile;                 // standard output (and a merged error) to a new file
  const char* receiveOn = nullptr;       // loopback address whose port collects datagrams
  std::uint16_t receivePort = kDestinationPort;
  const char* executable = JOYSTICK_UDP;
  const char* programPath = nullptr;  // argument 0; the executable's path by default
  int signal = 0;                     // sent once standard output shows signalAfter
  std::string signalAfter;
  std::size_t signalAfterDatagrams = 0;  // or once this many datagrams have arrived, when set
  // or once this says so of the output and the datagrams so far, when set
  std::function<bool(const std::string& out, const std::vector<Datagram>& got)> signalWhen;
  std::vector<int> thenSignals;     // sent right after it, one after another
  std::function<void()> atSignal;   // done when the signal is due, signal or none
  std::vector<int> ignoredSignals;  // set to be ignored for the program, as nohup does
  // Writes the program's standard input, on a thread of its own, from its start; the input ends
  // when it returns. It may wait for the program's progress. Without it the program gets the
  // test's standard input.
  std::function<void(int input, FeedProgress& progress)> feed;
  bool closeInput = false;  // the program starts with its standard input closed

  // A console that takes nothing: the stream's pipe is full from the start and never read, or
  // both streams go to a terminal that nobody reads.
  bool outFull = false;
  bool errFull = false;
  bool unreadTerminal = false;
  int closeOutAfterLines = 0;  // like "| head -n N": stops reading standard output after N lines
  bool arrivalsOnly = false;   // keeps only the arrival times of datagrams, for long fast runs
};

struct RunResult {
  int status = -1;       // exit status, or -1
  int terminatedBy = 0;  // the signal that ended it, or 0
  bool timedOut = false;
  std::string out;
  std::string err;  // empty when the streams are merged
  std::vector<Datagram> datagrams;
  std::vector<std::chrono::nanoseconds> arrivals;  // of every datagram, also with arrivalsOnly
  int partialReads = 0;     // reads of a console pipe that ended inside a line
  int sdlInits = 0;         // SDL_Init calls the program made
  long maxResidentKiB = 0;  // the most memory it held
};

// Fails the calling test (with the reason) when the program cannot be started, and when it has
// not ended 30 s after its start or a few seconds after the signal it was sent.
RunResult runProgram(const RunOptions& options);

// A virtual pad for VJOY_DEVICES.
std::string pad(int axes, int buttons, int hats, const std::string& name);

// The preloaded library's settings for the test pad (TestPad), unplugged during the given
// refresh (-1: never); more pads, each after a ';', may follow it.
std::vector<std::string> testPad(int passes, const std::string& others = "");

// What a shell command prints on its standard output, given input on its standard input; fails
// the calling test when it cannot be run or does not end with status 0.
std::string commandOutput(const std::string& command, const std::string& input);

// Sends raw bytes from an unbound socket of the test's own.
void sendRaw(const char* address, const std::vector<unsigned char>& bytes,
             std::uint16_t port = kDestinationPort);

// The settings that preload the virtual-joystick library, then these (NAME=value), for a
// BackgroundProcess that reads virtual pads as runProgram's programs do.
std::vector<std::string> withVirtualJoysticks(const std::vector<std::string>& settings);

// The environment a child gets: this process's, less any virtual-joystick settings and preload
// of its own, with each of these NAME=value entries replacing an inherited NAME.
std::vector<std::string> childEnvironment(const std::vector<std::string>& settings);

// A program left running while the test does other things, its output collected on stop().
// Only the child it started is ever signalled, and only until it has been waited for.
class BackgroundProcess {
 public:
  // Where its standard output goes: a pipe that the test reads, /dev/null, a pipe that is full
  // from the start and never read, an 80x24 terminal that the test reads (both streams) or that
  // nobody reads, or /dev/full.
  enum class Output { Read, Discarded, Full, Terminal, UnreadTerminal, DeviceFull };

  // Fails the calling test (with the reason) when the program cannot be started. environment
  // holds NAME=value entries that replace inherited ones.
  explicit BackgroundProcess(std::vector<std::string> arguments, Output output = Output::Read,
                             const std::vector<std::string>& environment = {});
  ~BackgroundProcess();
  BackgroundProcess(const BackgroundProcess&) = delete;
  BackgroundProcess& operator=(const BackgroundProcess&) = delete;

  bool running() const { return pid_ > 0; }

  // Waits until the process holds a UDP socket bound to address:port, read from the kernel's
  // own table of its sockets; false after 10 s without, or once it has ended.
  bool waitUntilBound(const char* address, std::uint16_t port = kDestinationPort) const;

  // Reads standard output (or error) until it holds this many lines, or holds the text; false
  // after 10 s without, or once it has ended. What was read is part of what stop() returns.
  bool waitForLines(std::size_t lines, bool error = false);
  bool waitForText(const std::string& text, bool error = false);

  // Stops reading standard output and closes the pipe, as a reader that went away does.
  void closeOutput();

  // Sends the signal (SIGSTOP, SIGCONT) and goes on; nothing once the process was waited for.
  void signal(int signal);

  struct Ended {
    int status = -1;
    int terminatedBy = 0;
    bool killed = false;  // it did not end within 10 s of the signal
    std::string out;
    std::string err;
    std::chrono::steady_clock::duration afterSignal{};
  };
  // Sends the signal and waits for the program to end. After the first call the process is gone
  // and later calls return an empty result.
  Ended stop(int signal);

 private:
  bool waitUntil(const std::function<bool(const std::string&)>& done, bool error);

  pid_t pid_ = -1;  // -1 unless a started child has not been waited for yet
  bool unreadOutput_;
  int out_ = -1;
  int err_ = -1;
  std::string outSoFar_;  // read by waitForLines()
  std::string errSoFar_;
};

}  // namespace joystick_udp
