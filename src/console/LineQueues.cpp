#include "console/LineQueues.h"

#include <algorithm>
#include <cstring>
#include <thread>

#include "console/ConsolePlatform.h"

namespace joystick_udp {

bool LineQueues::push(LineSink sink, const char* data, std::size_t size,
                      std::chrono::milliseconds patience) {
  std::unique_lock<std::mutex> lock(mutex_);
  Queue& queue = queues_[index(sink)];
  if (queue.closed) {
    return false;
  }
  if (queue.count == kEntries &&
      !changed_.wait_for(lock, patience, [&queue] { return queue.count < kEntries; })) {
    return false;
  }
  Entry& entry = queue.entries[(queue.first + queue.count) % kEntries];
  entry.order = nextOrder_++;
  entry.size = size;
  entry.longText.reset();
  if (size <= sizeof entry.text) {
    std::memcpy(entry.text, data, size);
  } else {
    entry.longText = std::make_unique<char[]>(size);  // only long command-line text
    std::memcpy(entry.longText.get(), data, size);
  }
  ++queue.count;
  if (!queue.started) {
    queue.started = true;
    std::thread([this, sink] {
      prepareWritingThread();
      writeForever(sink);
    }).detach();
  }
  changed_.notify_all();
  return true;
}

bool LineQueues::empty(LineSink sink) {
  std::lock_guard<std::mutex> lock(mutex_);
  return queues_[index(sink)].count == 0;
}

void LineQueues::close(LineSink sink) {
  std::unique_lock<std::mutex> lock(mutex_);
  Queue& queue = queues_[index(sink)];
  queue.closed = true;
  changed_.wait(lock, [&queue] { return !queue.writing; });
  queue.count = 0;
  changed_.notify_all();
}

void LineQueues::waitUntilEmpty(std::chrono::milliseconds longest) {
  const Clock::time_point deadline = Clock::now() + longest;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    // A stream is done once its queue is empty or its write has been stuck for kStuck. A stuck
    // stream ends the wait for itself only: the other's lines, which it held back until now, go
    // out first.
    const Clock::time_point now = Clock::now();
    Clock::time_point until = deadline;
    bool done = true;
    for (const Queue& queue : queues_) {
      const bool stuck = queue.writing && now - queue.writingSince >= kStuck;
      if (queue.count > 0 && !stuck) {
        done = false;
        if (queue.writing) {
          until = std::min(until, queue.writingSince + kStuck);
        }
      }
    }
    if (done || now >= deadline) {
      return;
    }
    changed_.wait_until(lock, until);
  }
}

void LineQueues::writeForever(LineSink sink) {
  Queue& mine = queues_[index(sink)];
  // The console's streams keep their order between them; the log holds both already.
  const Queue* other = sink == LineSink::Output  ? &queues_[index(LineSink::Error)]
                       : sink == LineSink::Error ? &queues_[index(LineSink::Output)]
                                                 : nullptr;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&mine] { return mine.count > 0 && !mine.closed; });
    // The entry stays counted, so nothing overwrites it while it is written.
    const Entry& entry = mine.entries[mine.first];
    while (other != nullptr && other->count > 0 &&
           other->entries[other->first].order < entry.order) {
      if (!other->writing) {
        changed_.wait(lock);
      } else if (Clock::now() - other->writingSince < kStuck) {
        changed_.wait_until(lock, other->writingSince + kStuck);
      } else {
        break;
      }
    }
    if (mine.closed || mine.count == 0) {
      continue;  // closed meanwhile
    }
    mine.writing = true;
    mine.writingSince = Clock::now();
    changed_.notify_all();
    lock.unlock();
    write_(sink, entry.longText ? entry.longText.get() : entry.text, entry.size);
    lock.lock();
    mine.writing = false;
    mine.first = (mine.first + 1) % kEntries;
    --mine.count;
    changed_.notify_all();
  }
}

}  // namespace joystick_udp
