/*
 * Reads, creates and replaces small files through Win32 and finds the folder where state is kept.
 * Paths arrive as narrow text and are widened for the system's calls. What is made here is given
 * an OwnAccess's attributes at creation, not afterwards. A failure returns false, with a reason
 * where the function takes why; the reason is read before CloseHandle, which may set the last
 * error anew.
 */
#include <windows.h>

#include <string>

#include "console/WindowsText.h"
#include "keys/KeyFile.h"
#include "keys/OwnAccessWin32.h"

namespace joystick_udp {

const char kPathSeparator = '\\';

namespace {

// Reads in pieces to the end of the file or to limit, whichever comes first. The last piece may
// overshoot, so the surplus is cut: with a limit of 5000, two full pieces make 8192 bytes and 5000
// stay. A longer file is cut short and still returns true.
bool readAll(HANDLE file, std::string& bytes, std::size_t limit) {
  bytes.clear();
  char piece[4096];
  DWORD got = 0;
  while (bytes.size() < limit) {
    if (!ReadFile(file, piece, sizeof piece, &got, nullptr)) {
      return false;
    }
    if (got == 0) {
      break;
    }
    bytes.append(piece, got);
  }
  if (bytes.size() > limit) {
    bytes.resize(limit);
  }
  return true;
}

// A short write counts as a failure too. The flush comes before success is reported, so
// replaceFile renames only a file whose bytes were pushed out to the disk.
bool writeAll(HANDLE file, const std::string& bytes) {
  DWORD put = 0;
  return WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr) &&
         put == bytes.size() && FlushFileBuffers(file);
}

}  // namespace

bool readKeyFile(const char* path, std::string& bytes, std::string& why) {
  const HANDLE file = CreateFileW(wideText(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    why = systemReason(GetLastError());
    return false;
  }
  const bool read = readAll(file, bytes, kLongestKeyFile);
  if (!read) {
    why = systemReason(GetLastError());
  }
  CloseHandle(file);
  return read;
}

bool makeOwnFile(const char* path, const std::string& bytes, std::string& why) {
  OwnAccess access;
  if (access.attributes() == nullptr) {
    why = "the user who runs the program cannot be named: " + systemReason(GetLastError());
    return false;
  }
  const std::wstring wide = wideText(path);
  // CREATE_NEW makes the check for an existing file and the creation one step, so a file that is
  // there is never written over, even if it appears just before the call.
  const HANDLE file = CreateFileW(wide.c_str(), GENERIC_WRITE, 0, access.attributes(), CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    why = code == ERROR_FILE_EXISTS ? "a file is there already, and is kept" : systemReason(code);
    return false;
  }
  const bool written = writeAll(file, bytes);
  if (!written) {
    why = systemReason(GetLastError());
  }
  CloseHandle(file);
  if (!written) {
    // Comes after CloseHandle because the handle was opened without sharing, which would make the
    // deletion fail. A half-written file left here would block the next CREATE_NEW.
    DeleteFileW(wide.c_str());
  }
  return written;
}

bool stateFolder(std::string& folder, std::string& why) {
  wchar_t local[MAX_PATH * 2];
  const DWORD length =
      GetEnvironmentVariableW(L"LOCALAPPDATA", local, sizeof local / sizeof local[0]);
  // Zero means there is no value to use. A value too long for the 520 characters returns the size
  // it needs instead, and local then holds no usable text.
  if (length == 0 || length >= sizeof local / sizeof local[0]) {
    why = "no state folder: LOCALAPPDATA is not set";
    return false;
  }
  const std::wstring made = std::wstring(local, length) + L"\\joystick-udp";
  OwnAccess access(true);
  if (!CreateDirectoryW(made.c_str(), access.attributes()) &&
      GetLastError() != ERROR_ALREADY_EXISTS) {
    why = "cannot make " + utf8Text(made) + ": " + systemReason(GetLastError());
    return false;
  }
  folder = utf8Text(made);
  return true;
}

bool readSmallFile(const std::string& path, std::string& bytes) {
  const HANDLE file = CreateFileW(wideText(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return false;
  }
  const bool read = readAll(file, bytes, 4096);
  CloseHandle(file);
  return read;
}

// Writes the bytes to a file beside the target, then renames it over the target, so a failure
// while writing leaves the old contents whole. CREATE_ALWAYS lets a .new file left by an earlier
// run be written over.
bool replaceFile(const std::string& path, const std::string& bytes, std::string& why) {
  const std::wstring target = wideText(path);
  const std::wstring beside = target + L".new";
  OwnAccess access;
  const HANDLE file = CreateFileW(beside.c_str(), GENERIC_WRITE, 0, access.attributes(),
                                  CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    why = "cannot write " + path + ".new: " + systemReason(GetLastError());
    return false;
  }
  const bool written = writeAll(file, bytes);
  if (!written) {
    why = "cannot write " + path + ".new: " + systemReason(GetLastError());
  }
  CloseHandle(file);
  if (written && !MoveFileExW(beside.c_str(), target.c_str(),
                              MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    why = "cannot replace " + path + ": " + systemReason(GetLastError());
    return false;
  }
  return written;
}

}  // namespace joystick_udp
