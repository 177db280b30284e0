#include "console/LineQueues.h"

#include <algorithm>
#include <cstring>
#include <thread>

bool LineQueues::push(ConsoleStream stream, const char* data, std::size_t size) {
  std::lock_guard<std::mutex> lock(mutex_);
  Queue& queue = queues_[index(stream)];
  if (queue.count == kSlots) {
    return false;
  }
  Slot& slot = queue.slots[(queue.first + queue.count) % kSlots];
  slot.order = nextOrder_++;
  slot.size = size;
  slot.longText.reset();
  if (size <= sizeof slot.text) {
    std::memcpy(slot.text, data, size);
  } else {
    slot.longText = std::make_unique<char[]>(size);  // only long command-line text
    std::memcpy(slot.longText.get(), data, size);
  }
  ++queue.count;
  if (!queue.started) {
    queue.started = true;
    std::thread([this, stream] { writeForever(stream); }).detach();
  }
  changed_.notify_all();
  return true;
}

bool LineQueues::empty(ConsoleStream stream) {
  std::lock_guard<std::mutex> lock(mutex_);
  return queues_[index(stream)].count == 0;
}

void LineQueues::waitUntilEmpty(std::chrono::milliseconds longest) {
  const Clock::time_point deadline = Clock::now() + longest;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    Clock::time_point until = deadline;
    for (const Queue& queue : queues_) {
      if (queue.writing) {
        until = std::min(until, queue.writingSince + kStuck);
      }
    }
    const bool empty = queues_[0].count == 0 && queues_[1].count == 0;
    if (empty || Clock::now() >= until) {
      return;
    }
    changed_.wait_until(lock, until);
  }
}

void LineQueues::writeForever(ConsoleStream stream) {
  Queue& mine = queues_[index(stream)];
  const Queue& other = queues_[1 - index(stream)];
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&mine] { return mine.count > 0; });
    // The slot stays counted, so nothing overwrites it while it is written.
    const Slot& slot = mine.slots[mine.first];
    while (other.count > 0 && other.slots[other.first].order < slot.order) {
      if (!other.writing) {
        changed_.wait(lock);
      } else if (Clock::now() - other.writingSince < kStuck) {
        changed_.wait_until(lock, other.writingSince + kStuck);
      } else {
        break;
      }
    }
    mine.writing = true;
    mine.writingSince = Clock::now();
    changed_.notify_all();
    lock.unlock();
    write_(stream, slot.longText ? slot.longText.get() : slot.text, slot.size);
    lock.lock();
    mine.writing = false;
    mine.first = (mine.first + 1) % kSlots;
    --mine.count;
    changed_.notify_all();
  }
}
