#include <windows.h>

#include <string>

#include "record/FileAccess.h"

namespace {

// The path as Windows' wide calls take it.
std::wstring widePath(const char* path) {
  const int size = MultiByteToWideChar(CP_UTF8, 0, path, -1, nullptr, 0);
  std::wstring wide(size > 0 ? static_cast<std::size_t>(size) : 1, L'\0');
  if (size > 0) {
    MultiByteToWideChar(CP_UTF8, 0, path, -1, wide.data(), size);
  }
  return wide;
}

// The system's words for the last error, on one line.
std::string lastReason() {
  const DWORD code = GetLastError();
  char text[256] = "";
  const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                      nullptr, code, 0, text, sizeof text, nullptr);
  std::string reason(text, length);
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' ||
                             reason.back() == '.' || reason.back() == ' ')) {
    reason.pop_back();
  }
  return reason.empty() ? "error " + std::to_string(code) : reason;
}

HANDLE handleOf(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

}  // namespace

InputFile::~InputFile() {
  if (handle_ != -1) {
    CloseHandle(handleOf(handle_));
  }
}

bool InputFile::open(const char* path, std::string& why) {
  const std::wstring wide = widePath(path);
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    why = "is a directory";
    return false;
  }
  const HANDLE file = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    why = lastReason();
    return false;
  }
  handle_ = reinterpret_cast<std::intptr_t>(file);
  return true;
}

long InputFile::read(char* data, std::size_t size, std::string& why) {
  DWORD got = 0;
  if (ReadFile(handleOf(handle_), data, static_cast<DWORD>(size), &got, nullptr) == 0) {
    why = lastReason();
    return -1;
  }
  return static_cast<long>(got);
}

bool InputFile::rewind(std::string& why) {
  LARGE_INTEGER start{};
  if (SetFilePointerEx(handleOf(handle_), start, nullptr, FILE_BEGIN) == 0) {
    why = lastReason();
    return false;
  }
  return true;
}

OutputFile::~OutputFile() {
  if (handle_ != -1) {
    CloseHandle(handleOf(handle_));
  }
}

bool OutputFile::create(const char* path, std::string& why) {
  // DELETE, so that discard() can remove the very file it made.
  const HANDLE file = CreateFileW(widePath(path).c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ,
                                  nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    why = GetLastError() == ERROR_FILE_EXISTS ? "it exists already" : lastReason();
    return false;
  }
  handle_ = reinterpret_cast<std::intptr_t>(file);
  return true;
}

bool OutputFile::write(const char* data, std::size_t size, std::size_t& written, std::string& why) {
  written = 0;
  while (written < size) {
    DWORD wrote = 0;
    const std::size_t left = size - written;
    const DWORD piece = static_cast<DWORD>(left > (1u << 30) ? (1u << 30) : left);
    if (WriteFile(handleOf(handle_), data + written, piece, &wrote, nullptr) == 0 || wrote == 0) {
      why = wrote == 0 && GetLastError() == ERROR_SUCCESS ? "nothing was written" : lastReason();
      return false;
    }
    written += wrote;
  }
  return true;
}

bool OutputFile::truncate(std::uint64_t size) {
  LARGE_INTEGER end;
  end.QuadPart = static_cast<LONGLONG>(size);
  return SetFilePointerEx(handleOf(handle_), end, nullptr, FILE_BEGIN) != 0 &&
         SetEndOfFile(handleOf(handle_)) != 0;
}

void OutputFile::discard() {
  if (handle_ == -1) {
    return;
  }
  FILE_DISPOSITION_INFO remove{};
  remove.DeleteFile = TRUE;
  SetFileInformationByHandle(handleOf(handle_), FileDispositionInfo, &remove, sizeof remove);
  CloseHandle(handleOf(handle_));
  handle_ = -1;
}
