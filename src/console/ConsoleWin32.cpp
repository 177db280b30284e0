#include <io.h>
#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>

#include "console/ConsolePlatform.h"
#include "console/WindowsText.h"

namespace joystick_udp {

// The C runtime wrote text mode's line ends; the lines go to the handles directly now.
const char* const kLineEnd = "\r\n";

void preparePlatformConsole() {}

void prepareWritingThread() {}  // a console event comes on a thread of Windows' own

// FreeConsole detaches the process; the console's handles it held are then no longer its own,
// and Windows may give their numbers to handles made later. The standard handles that were the
// console's are set to none, so that nothing that asks for them (GetStdHandle) finds the old
// numbers; one redirected elsewhere (standard input from a file) stays. The C runtime's
// descriptors 0 to 2 keep theirs, and are never written to: every line goes through handleOf(),
// which is not asked again once the console is left.
void detachConsole() {
  const DWORD kinds[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
  bool console[3] = {};
  for (std::size_t i = 0; i < 3; ++i) {
    DWORD mode = 0;
    console[i] = GetConsoleMode(GetStdHandle(kinds[i]), &mode) != 0;
  }
  FreeConsole();
  for (std::size_t i = 0; i < 3; ++i) {
    if (console[i]) {
      SetStdHandle(kinds[i], nullptr);
    }
  }
}

namespace {

HANDLE logFile = INVALID_HANDLE_VALUE;

// The handle behind the C runtime's descriptor, which follows redirection within the process;
// the log's own.
HANDLE handleOf(LineSink sink) {
  switch (sink) {
    case LineSink::Output:
      return reinterpret_cast<HANDLE>(_get_osfhandle(1));
    case LineSink::Error:
      return reinterpret_cast<HANDLE>(_get_osfhandle(2));
    case LineSink::Log:
      break;
  }
  return logFile;
}

Written writtenOf(BOOL done, DWORD written, std::size_t size) {
  return done != 0 && written == size ? Written::Whole
         : written == 0               ? Written::None
                                      : Written::Part;
}

bool usable(HANDLE handle) { return handle != INVALID_HANDLE_VALUE && handle != nullptr; }

// A console window shows text in its own code page, so the UTF-8 line goes to it as the
// characters it holds; pipes and files get the UTF-8 bytes.
Written writeToConsole(HANDLE handle, const char* data, std::size_t size) {
  const int bytes = static_cast<int>(size);
  const int characters = MultiByteToWideChar(CP_UTF8, 0, data, bytes, nullptr, 0);
  if (characters <= 0) {
    return Written::None;
  }
  wchar_t shortText[512];
  std::unique_ptr<wchar_t[]> longText;
  wchar_t* text = shortText;
  if (characters > static_cast<int>(sizeof shortText / sizeof shortText[0])) {
    longText = std::make_unique<wchar_t[]>(static_cast<std::size_t>(characters));
    text = longText.get();
  }
  MultiByteToWideChar(CP_UTF8, 0, data, bytes, text, characters);
  DWORD written = 0;
  const BOOL done = WriteConsoleW(handle, text, static_cast<DWORD>(characters), &written, nullptr);
  return writtenOf(done, written, static_cast<std::size_t>(characters));
}

}  // namespace

// A file on disk never waits. A write to a console window waits while the user selects text in
// it, and one to a pipe while the pipe is full, and neither can be made non-blocking, so their
// lines go through the writing threads; a log that is no file on disk too.
LineRoute routeOf(LineSink sink) {
  const HANDLE handle = handleOf(sink);
  if (!usable(handle)) {
    return LineRoute::Nowhere;
  }
  return GetFileType(handle) == FILE_TYPE_DISK ? LineRoute::Now : LineRoute::Queued;
}

Written writeNow(LineSink sink, const char* data, std::size_t size) {
  DWORD written = 0;
  const BOOL done = WriteFile(handleOf(sink), data, static_cast<DWORD>(size), &written, nullptr);
  return writtenOf(done, written, size);
}

Written writeWaiting(LineSink sink, const char* data, std::size_t size) {
  const HANDLE handle = handleOf(sink);
  DWORD mode = 0;
  if (GetConsoleMode(handle, &mode) != 0) {
    return writeToConsole(handle, data, size);
  }
  DWORD written = 0;
  const BOOL done = WriteFile(handle, data, static_cast<DWORD>(size), &written, nullptr);
  return writtenOf(done, written, size);
}

namespace {

// Others may read, follow and even remove it while it is written.
HANDLE openLogHandle(const char* path, std::string& why) {
  const HANDLE file = CreateFileW(wideText(path).c_str(), FILE_APPEND_DATA,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    why = systemReason(GetLastError());
  }
  return file;
}

}  // namespace

bool canOpenLogFile(const char* path, std::string& why) {
  const HANDLE file = openLogHandle(path, why);
  if (file == INVALID_HANDLE_VALUE) {
    return false;
  }
  CloseHandle(file);
  return true;
}

bool openLogFile(const char* path, const char* firstLine, std::size_t size, std::string& why) {
  logFile = openLogHandle(path, why);
  if (logFile == INVALID_HANDLE_VALUE) {
    return false;
  }
  // The first line says at once whether it can be written: a pipe made for it has room for one.
  DWORD written = 0;
  if (WriteFile(logFile, firstLine, static_cast<DWORD>(size), &written, nullptr) == 0) {
    why = systemReason(GetLastError());
    CloseHandle(logFile);
    logFile = INVALID_HANDLE_VALUE;
    return false;
  }
  return true;
}

void logTime(char (&text)[kLogTimeSize + 1]) {
  SYSTEMTIME local{};
  GetLocalTime(&local);
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u.%03u ", local.wYear, local.wMonth,
                local.wDay, local.wHour, local.wMinute, local.wSecond, local.wMilliseconds);
}

}  // namespace joystick_udp
