#include <windows.h>

#include <aclapi.h>

#include <cstdint>
#include <string>
#include <vector>

#include "console/Console.h"
#include "console/WindowsText.h"
#include "guard/GuardSettings.h"
#include "guard/Service.h"
#include "options/ProgramArguments.h"
#include "stop/Stop.h"

namespace joystick_udp {

namespace {

constexpr wchar_t kName[] = L"joystick-udp-guard";
constexpr wchar_t kDisplayName[] = L"joystick-udp guard";
constexpr wchar_t kAccount[] = L"NT AUTHORITY\\LocalService";
// As the Linux unit restarts the guard: 2 s after a failure, giving up after 20 within a minute.
constexpr DWORD kRestartDelayMs = 2000;
constexpr DWORD kRestarts = 20;
constexpr DWORD kFailureWindowSeconds = 60;

std::wstring wide(const std::string& text) { return wideText(text); }
std::string narrow(const std::wstring& text) { return utf8Text(text); }

// The system's words for an error, and its code; with what to do where it is a matter of rights.
std::string reasonOf(DWORD code) {
  std::string reason = systemReason(code) + " (" + std::to_string(code) + ")";
  if (code == ERROR_ACCESS_DENIED) {
    reason += "; run it from a command prompt opened as administrator";
  }
  return reason;
}

// Closes a service manager's handle at the end of its scope.
struct Handle {
  explicit Handle(SC_HANDLE opened) : handle(opened) {}
  ~Handle() {
    if (handle != nullptr) {
      CloseServiceHandle(handle);
    }
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  SC_HANDLE handle;
};

// --- Under the service manager -------------------------------------------------------------

SERVICE_STATUS_HANDLE statusHandle = nullptr;
const std::function<int()>* serviceRun = nullptr;
int runStatus = 1;

void report(DWORD state, int status = 0) {
  static DWORD checkPoint = 0;
  SERVICE_STATUS now{};
  now.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
  now.dwCurrentState = state;
  now.dwControlsAccepted =
      state == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN : 0;
  // A status other than 0 is a failure, which the manager's failure actions answer.
  now.dwWin32ExitCode = status == 0 ? NO_ERROR : ERROR_SERVICE_SPECIFIC_ERROR;
  now.dwServiceSpecificExitCode = static_cast<DWORD>(status);
  const bool pending = state == SERVICE_START_PENDING || state == SERVICE_STOP_PENDING;
  now.dwCheckPoint = pending ? ++checkPoint : 0;
  now.dwWaitHint = pending ? static_cast<DWORD>(Stop::kPatience.count()) : 0;
  SetServiceStatus(statusHandle, &now);
}

// On the manager's thread. A stop before the guard has anything to finish ends it at once.
DWORD WINAPI onControl(DWORD control, DWORD, void*, void*) {
  switch (control) {
    case SERVICE_CONTROL_STOP:
    case SERVICE_CONTROL_SHUTDOWN:
      report(SERVICE_STOP_PENDING);
      if (!Stop::request()) {
        finishConsole();
        report(SERVICE_STOPPED);
        ExitProcess(0);
      }
      return NO_ERROR;
    case SERVICE_CONTROL_INTERROGATE:
      return NO_ERROR;
    default:
      return ERROR_CALL_NOT_IMPLEMENTED;
  }
}

void WINAPI serviceMain(DWORD, LPWSTR*) {
  statusHandle = RegisterServiceCtrlHandlerExW(kName, onControl, nullptr);
  if (statusHandle == nullptr) {
    return;
  }
  report(SERVICE_RUNNING);
  runStatus = (*serviceRun)();
  finishConsole();
  report(SERVICE_STOPPED, runStatus);
}

// --- Installing ------------------------------------------------------------------------------

// The folder of the service's log, made where it is not, which LocalService may write in.
bool prepareLogFolder(const std::wstring& folder, std::string& why) {
  if (!CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
    why = reasonOf(GetLastError());
    return false;
  }
  BYTE sid[SECURITY_MAX_SID_SIZE];
  DWORD sidSize = sizeof sid;
  if (!CreateWellKnownSid(WinLocalServiceSid, nullptr, sid, &sidSize)) {
    why = reasonOf(GetLastError());
    return false;
  }
  EXPLICIT_ACCESSW access{};
  access.grfAccessPermissions = FILE_GENERIC_READ | FILE_GENERIC_WRITE;
  access.grfAccessMode = GRANT_ACCESS;
  access.grfInheritance = SUB_CONTAINERS_AND_OBJECTS_INHERIT;
  access.Trustee.TrusteeForm = TRUSTEE_IS_SID;
  access.Trustee.TrusteeType = TRUSTEE_IS_WELL_KNOWN_GROUP;
  access.Trustee.ptstrName = reinterpret_cast<LPWSTR>(sid);
  PACL before = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  DWORD code = GetNamedSecurityInfoW(folder.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                                     nullptr, nullptr, &before, nullptr, &descriptor);
  PACL after = nullptr;
  if (code == ERROR_SUCCESS) {
    code = SetEntriesInAclW(1, &access, before, &after);
  }
  if (code == ERROR_SUCCESS) {
    std::wstring path = folder;
    code = SetNamedSecurityInfoW(path.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                 nullptr, after, nullptr);
  }
  LocalFree(after);
  LocalFree(descriptor);
  if (code != ERROR_SUCCESS) {
    why = reasonOf(code);
    return false;
  }
  return true;
}

// Restarts 2 s after each failure, up to kRestarts within the window, then no more.
bool setFailureActions(SC_HANDLE service) {
  std::vector<SC_ACTION> actions(kRestarts, SC_ACTION{SC_ACTION_RESTART, kRestartDelayMs});
  actions.push_back(SC_ACTION{SC_ACTION_NONE, 0});
  SERVICE_FAILURE_ACTIONSW failure{};
  failure.dwResetPeriod = kFailureWindowSeconds;
  failure.cActions = static_cast<DWORD>(actions.size());
  failure.lpsaActions = actions.data();
  return ChangeServiceConfig2W(service, SERVICE_CONFIG_FAILURE_ACTIONS, &failure) != FALSE;
}

// A status other than 0 counts as a failure, as a crash does.
bool setFailureOnStatus(SC_HANDLE service) {
  SERVICE_FAILURE_ACTIONS_FLAG onStatus{TRUE};
  return ChangeServiceConfig2W(service, SERVICE_CONFIG_FAILURE_ACTIONS_FLAG, &onStatus) != FALSE;
}

bool running(SC_HANDLE service) {
  SERVICE_STATUS status{};
  return QueryServiceStatus(service, &status) && status.dwCurrentState != SERVICE_STOPPED;
}

// How long a first start is watched: the guard's checks and its bind take milliseconds, and the
// manager starts a failed service again only after kRestartDelayMs.
constexpr DWORD kFirstStartWatchMs = 1500;

// Watches the first start: true while the service keeps running; false, with its exit status,
// once it has stopped.
bool keepsRunning(SC_HANDLE service, DWORD& status) {
  for (DWORD waited = 0; waited <= kFirstStartWatchMs; waited += 50) {
    SERVICE_STATUS now{};
    if (QueryServiceStatus(service, &now) && now.dwCurrentState == SERVICE_STOPPED) {
      status = now.dwWin32ExitCode == ERROR_SERVICE_SPECIFIC_ERROR ? now.dwServiceSpecificExitCode
                                                                   : now.dwWin32ExitCode;
      return false;
    }
    Sleep(50);
  }
  return true;
}

// The log's size now, 0 where there is none yet.
std::uint64_t sizeOf(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) {
    return 0;
  }
  return (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// The lines the log got from offset on, without their times: what the guard said as it stopped.
std::vector<std::string> linesSince(const std::wstring& path, std::uint64_t offset) {
  std::vector<std::string> lines;
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return lines;
  }
  LARGE_INTEGER at{};
  at.QuadPart = static_cast<LONGLONG>(offset);
  std::string text;
  char piece[4096];
  DWORD got = 0;
  if (SetFilePointerEx(file, at, nullptr, FILE_BEGIN)) {
    while (ReadFile(file, piece, sizeof piece, &got, nullptr) && got > 0 && text.size() < 65536) {
      text.append(piece, got);
    }
  }
  CloseHandle(file);
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    end = end == std::string::npos ? text.size() : end;
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
    }
    constexpr std::size_t kTime = 24;  // "2027-01-01 07:58:00.123 "
    if (line.size() > kTime && line.find("Started ", kTime) != kTime) {
      lines.push_back(line.substr(kTime));
    }
    start = end + 1;
  }
  return lines;
}

}  // namespace

int runAsService(const std::function<int()>& run) {
  serviceRun = &run;
  static wchar_t name[] = L"joystick-udp-guard";
  const SERVICE_TABLE_ENTRYW table[] = {{name, serviceMain}, {nullptr, nullptr}};
  if (!StartServiceCtrlDispatcherW(table)) {
    const DWORD code = GetLastError();
    if (code == ERROR_FAILED_SERVICE_CONTROLLER_CONNECT) {
      sayLine(ConsoleStream::Error,
              "Option --service is the service manager's: it runs the guard so once "
              "--install-service has installed it");
    } else {
      sayLine(ConsoleStream::Error, "Cannot run as a service: %s", reasonOf(code).c_str());
    }
    return 1;
  }
  return runStatus;
}

namespace {

// The log the service writes: --log's, or one in the program data folder, made for it; false
// after saying why that folder cannot be made. The log's option goes on the command line.
bool serviceLog(const GuardSettings& settings, std::vector<std::string>& command,
                std::wstring& log) {
  if (settings.log != nullptr) {
    log = wide(wholePath(settings.log));
  }
  if (!log.empty()) {
    return true;
  }
  wchar_t data[MAX_PATH * 2];
  const DWORD length = GetEnvironmentVariableW(L"ProgramData", data, sizeof data / sizeof data[0]);
  const std::wstring folder =
      (length > 0 && length < sizeof data / sizeof data[0] ? std::wstring(data, length)
                                                           : std::wstring(L"C:\\ProgramData")) +
      L"\\joystick-udp";
  std::string why;
  if (!prepareLogFolder(folder, why)) {
    sayLine(ConsoleStream::Error, "Cannot make the service's log folder %s: %s",
            narrow(folder).c_str(), why.c_str());
    return false;
  }
  log = folder + L"\\joystick-udp-guard.log";
  command.insert(command.end(), {"--log", narrow(log)});
  return true;
}

// The service's description, and its start again after a failure; says what could not be set.
void configureService(SC_HANDLE service) {
  static wchar_t description[] =
      L"Forwards the frames of joystick-udp's sender to a receiver, and sends the failsafe "
      L"frame when they stop.";
  SERVICE_DESCRIPTIONW described{description};
  ChangeServiceConfig2W(service, SERVICE_CONFIG_DESCRIPTION, &described);
  if (!setFailureActions(service)) {
    sayLine(ConsoleStream::Error, "The service %s will not be started again after a failure: %s",
            kServiceName, reasonOf(GetLastError()).c_str());
  } else if (!setFailureOnStatus(service)) {
    sayLine(ConsoleStream::Error,
            "The service %s will be started again after a crash, but not after it ends with "
            "a status other than 0: %s",
            kServiceName, reasonOf(GetLastError()).c_str());
  }
}

// Starts the service installed just now and watches it start. One that cannot start is not left
// to fail at every start of Windows: it is removed again, or left disabled where it replaced one.
int firstStart(SC_HANDLE service, const std::wstring& log, bool replaced) {
  const std::uint64_t logged = sizeOf(log);
  DWORD status = 0;
  if (!StartServiceW(service, 0, nullptr)) {
    sayLine(ConsoleStream::Error, "Cannot start the service %s: %s", kServiceName,
            reasonOf(GetLastError()).c_str());
  } else if (keepsRunning(service, status)) {
    sayLine(ConsoleStream::Output,
            "Started it; it starts with Windows from now on (sc stop %s stops it)", kServiceName);
    return 0;
  } else {
    sayLine(ConsoleStream::Error,
            "The service %s stopped at its first start, with status %lu:", kServiceName,
            static_cast<unsigned long>(status));
    for (const std::string& said : linesSince(log, logged)) {
      sayLine(ConsoleStream::Error, "  %s", said.c_str());
    }
  }
  SERVICE_STATUS stopped{};
  ControlService(service, SERVICE_CONTROL_STOP, &stopped);
  if (replaced) {
    ChangeServiceConfigW(service, SERVICE_NO_CHANGE, SERVICE_DISABLED, SERVICE_NO_CHANGE, nullptr,
                         nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    sayLine(ConsoleStream::Error, "Left the service %s disabled", kServiceName);
  } else if (DeleteService(service)) {
    sayLine(ConsoleStream::Error, "Removed the service %s again", kServiceName);
  }
  return 1;
}

}  // namespace

int installService(const GuardSettings& settings, const std::function<bool()>& checked) {
  if (!checked()) {
    return 1;
  }
  std::vector<std::string> command{programPath(), "--service"};
  std::wstring log;
  if (!serviceLog(settings, command, log)) {
    return 1;
  }
  command.insert(command.end(), settings.restated.begin(), settings.restated.end());
  const std::string line = commandLineOf(command);
  const std::wstring wideLine = wide(line);
  const Handle manager(
      OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT | SC_MANAGER_CREATE_SERVICE));
  if (manager.handle == nullptr) {
    sayLine(ConsoleStream::Error, "Cannot install the service %s: %s", kServiceName,
            reasonOf(GetLastError()).c_str());
    return 1;
  }
  bool replaced = false;
  Handle service(CreateServiceW(manager.handle, kName, kDisplayName, SERVICE_ALL_ACCESS,
                                SERVICE_WIN32_OWN_PROCESS, SERVICE_AUTO_START, SERVICE_ERROR_NORMAL,
                                wideLine.c_str(), nullptr, nullptr, nullptr, kAccount, L""));
  if (service.handle == nullptr && GetLastError() == ERROR_SERVICE_EXISTS) {
    service.handle = OpenServiceW(manager.handle, kName, SERVICE_ALL_ACCESS);
    replaced = service.handle != nullptr &&
               ChangeServiceConfigW(service.handle, SERVICE_NO_CHANGE, SERVICE_AUTO_START,
                                    SERVICE_NO_CHANGE, wideLine.c_str(), nullptr, nullptr, nullptr,
                                    kAccount, L"", kDisplayName);
    if (!replaced) {
      sayLine(ConsoleStream::Error, "Cannot change the service %s: %s", kServiceName,
              reasonOf(GetLastError()).c_str());
      return 1;
    }
  } else if (service.handle == nullptr) {
    sayLine(ConsoleStream::Error, "Cannot install the service %s: %s", kServiceName,
            reasonOf(GetLastError()).c_str());
    return 1;
  }
  configureService(service.handle);
  sayLine(ConsoleStream::Output, "%s the service %s, which runs: %s",
          replaced ? "Changed" : "Installed", kServiceName, line.c_str());
  sayLine(ConsoleStream::Output, "Its lines go to %s", narrow(log).c_str());
  if (replaced && running(service.handle)) {
    sayLine(ConsoleStream::Output,
            "It runs as it did until it starts again: sc stop %s, then sc start %s", kServiceName,
            kServiceName);
    return 0;
  }
  return firstStart(service.handle, log, replaced);
}

int removeService() {
  const Handle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
  if (manager.handle == nullptr) {
    sayLine(ConsoleStream::Error, "Cannot remove the service %s: %s", kServiceName,
            reasonOf(GetLastError()).c_str());
    return 1;
  }
  const Handle service(
      OpenServiceW(manager.handle, kName, SERVICE_STOP | SERVICE_QUERY_STATUS | DELETE));
  if (service.handle == nullptr) {
    const DWORD code = GetLastError();
    if (code == ERROR_SERVICE_DOES_NOT_EXIST) {
      sayLine(ConsoleStream::Error, "No service %s is installed", kServiceName);
    } else {
      sayLine(ConsoleStream::Error, "Cannot remove the service %s: %s", kServiceName,
              reasonOf(code).c_str());
    }
    return 1;
  }
  if (running(service.handle)) {
    SERVICE_STATUS status{};
    ControlService(service.handle, SERVICE_CONTROL_STOP, &status);
    // The guard sends its failsafe frame and ends; it is given its patience and a little more.
    for (int waited = 0; waited < 100 && running(service.handle); ++waited) {
      Sleep(100);
    }
    sayLine(ConsoleStream::Output,
            running(service.handle) ? "The service %s did not stop yet" : "Stopped the service %s",
            kServiceName);
  }
  if (!DeleteService(service.handle)) {
    sayLine(ConsoleStream::Error, "Cannot remove the service %s: %s", kServiceName,
            reasonOf(GetLastError()).c_str());
    return 1;
  }
  sayLine(ConsoleStream::Output, "Removed the service %s", kServiceName);
  return 0;
}

}  // namespace joystick_udp
