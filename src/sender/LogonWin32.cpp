#include <windows.h>

#include <algorithm>

#include "console/Console.h"
#include "console/WindowsText.h"
#include "options/ProgramArguments.h"
#include "sender/Logon.h"

namespace {

constexpr wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr wchar_t kValue[] = L"joystick-udp";

bool given(const std::vector<std::string>& arguments, const char* option) {
  return std::find(arguments.begin(), arguments.end(), option) != arguments.end();
}

std::string reasonOf(LSTATUS code) {
  return systemReason(static_cast<unsigned long>(code)) + " (" + std::to_string(code) + ")";
}

// The log's full path, in the user's local application data, its folder made where it is not.
std::string defaultLog() {
  wchar_t data[MAX_PATH * 2];
  const DWORD length = GetEnvironmentVariableW(L"LOCALAPPDATA", data, sizeof data / sizeof data[0]);
  const std::wstring folder =
      (length > 0 && length < sizeof data / sizeof data[0] ? std::wstring(data, length)
                                                           : std::wstring(L".")) +
      L"\\joystick-udp";
  CreateDirectoryW(folder.c_str(), nullptr);
  return utf8Text(folder + L"\\joystick-udp.log");
}

// A path made whole: the program starts at logon in a folder of Windows' choosing.
std::string fullPath(const std::string& path) {
  const std::wstring given = wideText(path);
  wchar_t full[MAX_PATH * 4];
  const DWORD length = GetFullPathNameW(given.c_str(), sizeof full / sizeof full[0], full, nullptr);
  return length > 0 && length < sizeof full / sizeof full[0] ? utf8Text(std::wstring(full, length))
                                                             : path;
}

}  // namespace

int installLogon(const std::vector<std::string>& senderArguments) {
  std::vector<std::string> command{programPath()};
  if (!given(senderArguments, "--no-window")) {
    command.emplace_back("--no-window");
  }
  if (!given(senderArguments, "--reconnect") && !given(senderArguments, "--replay")) {
    command.emplace_back("--reconnect");
  }
  std::string log;
  for (std::size_t i = 0; i < senderArguments.size(); ++i) {
    // Files named by the command line are made whole, as the start has another working folder.
    const bool file =
        i > 0 && (senderArguments[i - 1] == "--log" || senderArguments[i - 1] == "--profile" ||
                  senderArguments[i - 1] == "--record" || senderArguments[i - 1] == "--mappings" ||
                  (senderArguments[i - 1] == "--replay" && senderArguments[i] != "-"));
    command.push_back(file ? fullPath(senderArguments[i]) : senderArguments[i]);
    if (i > 0 && senderArguments[i - 1] == "--log") {
      log = command.back();
    }
  }
  if (log.empty()) {
    log = defaultLog();
    command.insert(command.begin() + 1, {"--log", log});
  }
  const std::string line = commandLineOf(command);
  HKEY key = nullptr;
  LSTATUS code = RegCreateKeyExW(HKEY_CURRENT_USER, kRunKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                                 &key, nullptr);
  if (code == ERROR_SUCCESS) {
    const std::wstring wide = wideText(line);
    code = RegSetValueExW(key, kValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(wide.c_str()),
                          static_cast<DWORD>((wide.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
  }
  if (code != ERROR_SUCCESS) {
    printLine(ConsoleStream::Error, "Cannot register the start at logon: %s",
              reasonOf(code).c_str());
    return 1;
  }
  printLine(ConsoleStream::Output, "At each logon of this user, %s runs: %s", kLogonName,
            line.c_str());
  printLine(ConsoleStream::Output, "Its lines go to %s; --remove-logon takes it away again",
            log.c_str());
  return 0;
}

int removeLogon() {
  HKEY key = nullptr;
  LSTATUS code = RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_SET_VALUE, &key);
  if (code == ERROR_SUCCESS) {
    code = RegDeleteValueW(key, kValue);
    RegCloseKey(key);
  }
  if (code == ERROR_FILE_NOT_FOUND) {
    printLine(ConsoleStream::Error, "No start at logon is registered for %s", kLogonName);
    return 1;
  }
  if (code != ERROR_SUCCESS) {
    printLine(ConsoleStream::Error, "Cannot remove the start at logon: %s", reasonOf(code).c_str());
    return 1;
  }
  printLine(ConsoleStream::Output, "Removed the start at logon of %s", kLogonName);
  return 0;
}

bool leaveConsoleWindow() {
  // A console is closed once no process is attached to it (Microsoft's FreeConsole).
  FreeConsole();
  return true;
}
