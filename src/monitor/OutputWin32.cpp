#include <windows.h>

#include <cerrno>
#include <string>
#include <thread>

#include "monitor/Output.h"

namespace joystick_udp {

// The thread that makes the writes, one at a time: the monitor hands it a copy of what to write
// and waits for it to be done. Its buffer keeps the size of the largest write.
struct Output::Writer {
  Writer()
      : work(CreateEventW(nullptr, FALSE, FALSE, nullptr)),
        done(CreateEventW(nullptr, TRUE, TRUE, nullptr)),
        thread([this] { writeForever(); }) {}

  void writeForever() {
    for (;;) {
      WaitForSingleObject(work, INFINITE);
      if (quit) {
        return;
      }
      failure = 0;
      const char* at = data.data();
      std::size_t left = data.size();
      while (left > 0) {
        DWORD written = 0;
        const DWORD piece = static_cast<DWORD>(left > (1u << 20) ? (1u << 20) : left);
        if (WriteFile(handle, at, piece, &written, nullptr) == 0 || written == 0) {
          failure = GetLastError();
          failure = failure != 0 ? failure : ERROR_WRITE_FAULT;
          break;
        }
        at += written;
        left -= written;
      }
      SetEvent(done);
    }
  }

  bool idle() const { return WaitForSingleObject(done, 0) == WAIT_OBJECT_0; }

  HANDLE work;  // auto-reset: a write is handed over, or quit is set
  HANDLE done;  // manual-reset: no write is under way
  HANDLE handle = nullptr;
  std::string data;   // what the write under way writes
  DWORD failure = 0;  // the system's error of the last write, or 0
  bool quit = false;
  std::thread thread;
};

Output::Output(const Requests& requests)
    : requests_(requests),
      handle_(reinterpret_cast<std::intptr_t>(GetStdHandle(STD_OUTPUT_HANDLE))),
      writer_(std::make_unique<Writer>()) {}

Output::~Output() {
  if (!writer_->idle()) {
    // Still held in a write by a console or a pipe: it ends with the process.
    writer_->thread.detach();
    static_cast<void>(writer_.release());
    return;
  }
  writer_->quit = true;
  SetEvent(writer_->work);
  writer_->thread.join();
  CloseHandle(writer_->work);
  CloseHandle(writer_->done);
}

bool Output::writeUntil(std::intptr_t handle, const char* data, std::size_t size, bool untilStop,
                        Clock::time_point deadline) {
  Writer& writer = *writer_;
  const HANDLE wake = reinterpret_cast<HANDLE>(requests_.wakeUp());
  // Waits for the writer to be done, a stop request (when untilStop) or the deadline.
  const auto waitDone = [&] {
    for (;;) {
      if (untilStop && requests_.stop()) {
        errno = EINTR;
        return false;
      }
      DWORD wait = INFINITE;
      if (deadline != Clock::time_point::max()) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
          errno = ETIMEDOUT;
          return false;
        }
        wait = static_cast<DWORD>(left.count());
      }
      const HANDLE events[2] = {writer.done, wake};
      if (WaitForMultipleObjects(untilStop ? 2 : 1, events, FALSE, wait) == WAIT_OBJECT_0) {
        return true;
      }
    }
  };
  if (!writer.idle() && !waitDone()) {
    return false;  // the write before is still held
  }
  writer.handle = reinterpret_cast<HANDLE>(handle);
  writer.data.assign(data, size);
  ResetEvent(writer.done);
  SetEvent(writer.work);
  if (!waitDone()) {
    return false;
  }
  switch (writer.failure) {
    case 0:
      return true;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
      errno = EPIPE;  // the reader went away
      return false;
    case ERROR_DISK_FULL:
      errno = ENOSPC;
      return false;
    default:
      errno = EIO;
      return false;
  }
}

}  // namespace joystick_udp
