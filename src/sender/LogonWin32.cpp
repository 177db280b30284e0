/*
 * Keeps one value under the current user's Run key: installLogon() builds a command line and
 * writes it there as text, and removeLogon() deletes it by the same name. Both return 0 for
 * success and 1 after an error line. The check handed to installLogon() comes before any other
 * step, so a command line it refuses leaves the registry as it was.
 */
#include <windows.h>

#include "console/Console.h"
#include "console/WindowsText.h"
#include "options/ProgramArguments.h"
#include "sender/CommandLine.h"
#include "sender/Logon.h"

namespace joystick_udp {

namespace {

constexpr wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr wchar_t kValue[] = L"joystick-udp";

std::string reasonOf(LSTATUS code) {
  return systemReason(static_cast<unsigned long>(code)) + " (" + std::to_string(code) + ")";
}

// The log's full path, in the user's local application data, its folder made where it is not.
std::string defaultLog() {
  wchar_t data[MAX_PATH * 2];
  // The call returns 0 for a missing variable and the size it needs for a value that does not fit;
  // both fall back to the current folder.
  const DWORD length = GetEnvironmentVariableW(L"LOCALAPPDATA", data, sizeof data / sizeof data[0]);
  const std::wstring folder =
      (length > 0 && length < sizeof data / sizeof data[0] ? std::wstring(data, length)
                                                           : std::wstring(L".")) +
      L"\\joystick-udp";
  CreateDirectoryW(folder.c_str(), nullptr);
  return utf8Text(folder + L"\\joystick-udp.log");
}

}  // namespace

int installLogon(const Settings& settings, const std::function<bool()>& checked) {
  if (!checked()) {
    return 1;
  }
  std::vector<std::string> command{programPath()};
  // Where --log was given, this full path serves only the closing message: no second --log is
  // added below.
  std::string log = settings.log != nullptr ? wholePath(settings.log) : defaultLog();
  if (settings.log == nullptr) {
    command.insert(command.end(), {"--log", log});
  }
  if (!settings.noWindow) {
    command.emplace_back("--no-window");
  }
  if (!settings.reconnect && settings.replay == nullptr) {
    command.emplace_back("--reconnect");
  }
  command.insert(command.end(), settings.restated.begin(), settings.restated.end());
  const std::string line = commandLineOf(command);
  HKEY key = nullptr;
  // Opens the key where it exists already, and asks for no more access than setting a value takes.
  LSTATUS code = RegCreateKeyExW(HKEY_CURRENT_USER, kRunKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                                 &key, nullptr);
  if (code == ERROR_SUCCESS) {
    const std::wstring wide = wideText(line);
    // The size is in bytes and counts the closing null: a line of 40 characters gives (40 + 1) * 2
    // = 82.
    code = RegSetValueExW(key, kValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(wide.c_str()),
                          static_cast<DWORD>((wide.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
  }
  if (code != ERROR_SUCCESS) {
    sayLine(ConsoleStream::Error, "Cannot register the start at logon: %s", reasonOf(code).c_str());
    return 1;
  }
  sayLine(ConsoleStream::Output, "At each logon of this user, %s runs: %s", kLogonName,
          line.c_str());
  sayLine(ConsoleStream::Output, "Its lines go to %s; --remove-logon takes it away again",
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
  // Either call above can give this code: the open where the Run key is missing, the delete where
  // the value is.
  if (code == ERROR_FILE_NOT_FOUND) {
    sayLine(ConsoleStream::Error, "No start at logon is registered for %s", kLogonName);
    return 1;
  }
  if (code != ERROR_SUCCESS) {
    sayLine(ConsoleStream::Error, "Cannot remove the start at logon: %s", reasonOf(code).c_str());
    return 1;
  }
  sayLine(ConsoleStream::Output, "Removed the start at logon of %s", kLogonName);
  return 0;
}

bool leaveConsoleWindow() {
  // A console is closed once no process is attached to it (Microsoft's FreeConsole).
  leaveConsole();
  return true;
}

}  // namespace joystick_udp
