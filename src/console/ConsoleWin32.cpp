#include <io.h>
#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>

#include "console/ConsolePlatform.h"
#include "console/WindowsText.h"

// The C runtime wrote text mode's line ends; the lines go to the handles directly now.
const char* const kLineEnd = "\r\n";

void preparePlatformConsole() {}

void prepareWritingThread() {}  // a console event comes on a thread of Windows' own

namespace {

// The handle behind the C runtime's descriptor, which follows redirection within the process.
HANDLE handleOf(ConsoleStream stream) {
  return reinterpret_cast<HANDLE>(_get_osfhandle(stream == ConsoleStream::Output ? 1 : 2));
}

bool usable(HANDLE handle) { return handle != INVALID_HANDLE_VALUE && handle != nullptr; }

// A console window shows text in its own code page, so the UTF-8 line goes to it as the
// characters it holds; pipes and files get the UTF-8 bytes.
void writeToConsole(HANDLE handle, const char* data, std::size_t size) {
  const int bytes = static_cast<int>(size);
  const int characters = MultiByteToWideChar(CP_UTF8, 0, data, bytes, nullptr, 0);
  if (characters <= 0) {
    return;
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
  WriteConsoleW(handle, text, static_cast<DWORD>(characters), &written, nullptr);
}

}  // namespace

// A file on disk never waits. A write to a console window waits while the user selects text in
// it, and one to a pipe while the pipe is full, and neither can be made non-blocking, so their
// lines go through the writing threads.
LineRoute routeOf(ConsoleStream stream) {
  const HANDLE handle = handleOf(stream);
  if (!usable(handle)) {
    return LineRoute::Nowhere;
  }
  return GetFileType(handle) == FILE_TYPE_DISK ? LineRoute::Now : LineRoute::Queued;
}

void writeNow(ConsoleStream stream, const char* data, std::size_t size) {
  DWORD written = 0;
  WriteFile(handleOf(stream), data, static_cast<DWORD>(size), &written, nullptr);
}

void writeWaiting(ConsoleStream stream, const char* data, std::size_t size) {
  const HANDLE handle = handleOf(stream);
  DWORD mode = 0;
  if (GetConsoleMode(handle, &mode) != 0) {
    writeToConsole(handle, data, size);
    return;
  }
  DWORD written = 0;
  WriteFile(handle, data, static_cast<DWORD>(size), &written, nullptr);
}

namespace {
HANDLE logFile = INVALID_HANDLE_VALUE;
}  // namespace

bool openLogFile(const char* path, std::string& why) {
  // Others may read, follow and even remove it while it is written.
  logFile = CreateFileW(wideText(path).c_str(), FILE_APPEND_DATA,
                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                        OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (logFile == INVALID_HANDLE_VALUE) {
    why = systemReason(GetLastError());
    return false;
  }
  return true;
}

void appendToLog(const char* data, std::size_t size) {
  DWORD written = 0;
  WriteFile(logFile, data, static_cast<DWORD>(size), &written, nullptr);
}

void logTime(char (&text)[kLogTimeSize + 1]) {
  SYSTEMTIME local{};
  GetLocalTime(&local);
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u.%03u ", local.wYear, local.wMonth,
                local.wDay, local.wHour, local.wMinute, local.wSecond, local.wMilliseconds);
}
