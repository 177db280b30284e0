#include "record/Recorder.h"

#include <algorithm>
#include <cstring>

#include "record/RecordingFormat.h"

namespace joystick_udp {

namespace {
// How often the writing thread looks for lines, when the buffer is not filling fast.
constexpr std::chrono::milliseconds kWriteEvery(20);
}  // namespace

bool Recorder::open(const char* path, int channels, std::string& why) {
  channels_ = channels;
  const std::string header = recordingHeader(channels);
  std::size_t written = 0;
  if (!file_.create(path, why)) {
    return false;
  }
  if (!file_.write(header.data(), header.size(), written, why)) {
    file_.discard();
    return false;
  }
  fileSize_ = whole_ = header.size();
  buffer_ = std::make_unique<char[]>(capacity_);
  opened_ = true;
  writer_ = std::thread([this] { writeForever(); });
  return true;
}

bool Recorder::canMake(const char* path, std::string& why) {
  OutputFile file;
  if (!file.create(path, why)) {
    return false;
  }
  file.discard();
  return true;
}

void Recorder::record(Clock::time_point when, const std::uint16_t* channels) {
  if (!opened_ || cut_.load(std::memory_order_relaxed)) {
    return;
  }
  if (!anyFrame_) {
    anyFrame_ = true;
    start_ = latest_ = when;
  }
  // A recording's times never go back, and arrival times may by a little, as the monitor reads
  // two clocks for each batch of datagrams: such a frame is taken as arriving with the one before.
  latest_ = std::max(latest_, when);
  when = latest_;
  char line[kFrameLineCapacity];
  const auto microseconds =
      std::chrono::duration_cast<std::chrono::microseconds>(when - start_).count();
  const std::size_t size = frameLine(microseconds, channels, channels_, line);
  const std::size_t head = head_.load(std::memory_order_relaxed);
  const std::size_t used = head - tail_.load(std::memory_order_acquire);
  if (capacity_ - used < size) {
    cutShort("the disk did not keep up");
    return;
  }
  const std::size_t at = head % capacity_;
  const std::size_t first = std::min(size, capacity_ - at);
  std::memcpy(buffer_.get() + at, line, first);
  std::memcpy(buffer_.get(), line + first, size - first);
  head_.store(head + size, std::memory_order_release);
  if (used + size > capacity_ / 2 && !nudged_.exchange(true)) {
    wake_.notify_one();  // only while the disk falls behind
  }
}

void Recorder::cutShort(const std::string& reason) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!cut_.load()) {
    cutReason_ = reason;
    cut_.store(true);
  }
}

std::string Recorder::cutReason() {
  std::lock_guard<std::mutex> lock(mutex_);
  return cutReason_;
}

void Recorder::drain() {
  const std::size_t head = head_.load(std::memory_order_acquire);
  std::size_t tail = tail_.load(std::memory_order_relaxed);
  std::string why;
  while (tail != head && !writeFailed_) {
    const std::size_t at = tail % capacity_;
    const std::size_t size = std::min(head - tail, capacity_ - at);
    const char* const data = buffer_.get() + at;
    std::size_t written = 0;
    const bool wrote = file_.write(data, size, written, why);
    // The file ends after its last whole line, so that what it holds replays.
    for (std::size_t i = written; i > 0; --i) {
      if (data[i - 1] == '\n') {
        whole_ = fileSize_ + i;
        break;
      }
    }
    fileSize_ += written;
    if (!wrote) {
      writeFailed_ = true;  // what follows is lost; what is in the file stays
      file_.truncate(whole_);
      cutShort(why);
      break;
    }
    tail += size;
  }
  tail_.store(head, std::memory_order_release);
}

void Recorder::writeForever() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait_for(lock, kWriteEvery, [this] { return stop_ || nudged_.load(); });
    const bool last = stop_;
    lock.unlock();
    nudged_ = false;
    drain();  // after a cut, the lines before it still go out
    lock.lock();
    if (last) {
      return;
    }
  }
}

bool Recorder::finish() {
  if (!opened_ || finished_) {
    return !cut_;
  }
  finished_ = true;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_one();
  writer_.join();
  if (!anyFrame_) {
    file_.discard();
  }
  return !cut_;
}

}  // namespace joystick_udp
