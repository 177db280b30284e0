#include "console/LineQueues.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

using namespace joystick_udp;

namespace {

// A console whose standard output takes nothing until released, as a pipe nobody reads, and
// whose standard error takes every line.
struct StuckOutput {
  std::mutex lock;
  std::condition_variable changed;
  bool released = false;
  std::string errors;
};
StuckOutput console;

void write(LineSink sink, const char* data, std::size_t size) {
  std::unique_lock<std::mutex> lock(console.lock);
  if (sink == LineSink::Output) {
    console.changed.wait(lock, [] { return console.released; });
  } else {
    console.errors.append(data, size);
  }
}

// At the end of the program an output that takes nothing is waited for no longer, but the error
// line that the stuck output held back still goes out first.
TEST(LineQueues, AStuckStreamCostsTheOtherNoLineAtTheEnd) {
  // Made and never destroyed, as the program's own: its threads outlive the test.
  LineQueues& queues = *new LineQueues(write);
  ASSERT_TRUE(queues.push(LineSink::Output, "Starting\n", 9));
  ASSERT_TRUE(queues.push(LineSink::Error, "No joysticks found\n", 19));
  queues.waitUntilEmpty(std::chrono::seconds(5));
  {
    std::lock_guard<std::mutex> lock(console.lock);
    EXPECT_EQ(console.errors, "No joysticks found\n");
    console.released = true;
  }
  console.changed.notify_all();
}

}  // namespace
