// Starts a console program and, when told, gives it a console event the way Windows does: a
// thread of its own at kernelbase's CtrlRoutine with the event's number, which runs the
// program's handlers. Wine's console makes only Ctrl+C (from SIGINT); this makes the others:
//
//   console_event break|close|logoff PROGRAM [ARGUMENTS...]
//
// logoff is the end of the session as a process that loads user32 hears of it (Microsoft's
// documentation of console control handlers): no console event, but WM_QUERYENDSESSION and then
// WM_ENDSESSION with ENDSESSION_LOGOFF, sent to each of its top-level windows, hidden ones too.
//
// PROGRAM gets this program's standard handles and console. The event goes when a line (or the
// end) comes on standard input; the status is PROGRAM's, or 3 with a line when something here
// fails.

#include <windows.h>

#include <psapi.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

int fail(const char* what) {
  std::fprintf(stderr, "console_event: %s failed (%lu)\n", what, GetLastError());
  return 3;
}

// One argument as CommandLineToArgvW reads it back.
void appendQuoted(std::wstring& line, const wchar_t* argument) {
  line += L'"';
  std::size_t backslashes = 0;
  for (const wchar_t* at = argument;; ++at) {
    if (*at == L'\\') {
      ++backslashes;
      continue;
    }
    if (*at == L'\0' || *at == L'"') {
      // Backslashes before a quote, or before the closing one, are doubled.
      line.append(backslashes * 2, L'\\');
      if (*at == L'\0') {
        break;
      }
      line += L"\\\"";
    } else {
      line.append(backslashes, L'\\');
      line += *at;
    }
    backslashes = 0;
  }
  line += L"\" ";
}

// Where CtrlRoutine lies in the other process: its kernelbase's base plus this one's offset.
LPTHREAD_START_ROUTINE ctrlRoutineIn(HANDLE process) {
  HMODULE own = GetModuleHandleW(L"kernelbase.dll");
  FARPROC routine = own ? GetProcAddress(own, "CtrlRoutine") : nullptr;
  if (routine == nullptr) {
    return nullptr;
  }
  HMODULE modules[512];
  DWORD bytes = 0;
  if (!EnumProcessModulesEx(process, modules, sizeof modules, &bytes, LIST_MODULES_ALL)) {
    return nullptr;
  }
  for (DWORD i = 0; i < bytes / sizeof(HMODULE); ++i) {
    wchar_t name[MAX_PATH];
    if (GetModuleBaseNameW(process, modules[i], name, MAX_PATH) &&
        _wcsicmp(name, L"kernelbase.dll") == 0) {
      const auto offset =
          reinterpret_cast<std::uintptr_t>(routine) - reinterpret_cast<std::uintptr_t>(own);
      return reinterpret_cast<LPTHREAD_START_ROUTINE>(reinterpret_cast<std::uintptr_t>(modules[i]) +
                                                      offset);
    }
  }
  return nullptr;
}

// The top-level windows of a process.
struct Windows {
  DWORD process;
  HWND found[64];
  int count = 0;
};

BOOL CALLBACK collect(HWND window, LPARAM into) {
  Windows& windows = *reinterpret_cast<Windows*>(into);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner == windows.process && windows.count < 64) {
    windows.found[windows.count++] = window;
  }
  return TRUE;
}

// The session ends as Windows ends it for the process's windows: asked, then told.
bool endSession(DWORD process) {
  Windows windows{process, {}};
  EnumWindows(collect, reinterpret_cast<LPARAM>(&windows));
  for (int i = 0; i < windows.count; ++i) {
    DWORD_PTR answer = 0;
    SendMessageTimeoutW(windows.found[i], WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_BLOCK,
                        5000, &answer);
  }
  for (int i = 0; i < windows.count; ++i) {
    // The process may end while it takes the message, as a real logoff lets it.
    DWORD_PTR answer = 0;
    SendMessageTimeoutW(windows.found[i], WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_BLOCK, 10000,
                        &answer);
  }
  return windows.count > 0;
}

}  // namespace

int main() {
  int count = 0;
  wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  DWORD event = 0;
  const bool logoff = count >= 3 && std::wcscmp(arguments[1], L"logoff") == 0;
  if (count < 3 || (std::wcscmp(arguments[1], L"break") != 0 &&
                    std::wcscmp(arguments[1], L"close") != 0 && !logoff)) {
    std::fprintf(stderr, "usage: console_event break|close|logoff PROGRAM [ARGUMENTS...]\n");
    return 3;
  }
  event = std::wcscmp(arguments[1], L"break") == 0 ? CTRL_BREAK_EVENT : CTRL_CLOSE_EVENT;
  std::wstring line;
  for (int i = 2; i < count; ++i) {
    appendQuoted(line, arguments[i]);
  }

  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input;
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  for (HANDLE handle : {startup.hStdInput, startup.hStdOutput, startup.hStdError}) {
    SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  }
  PROCESS_INFORMATION started{};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                      &started)) {
    return fail("CreateProcess");
  }
  CloseHandle(started.hThread);

  // The line is awaited on a thread of its own, so that a program that ends by itself first ends
  // this one too.
  const HANDLE reading = CreateThread(
      nullptr, 0,
      [](void* from) -> DWORD {
        char character = 0;
        DWORD got = 0;
        while (ReadFile(static_cast<HANDLE>(from), &character, 1, &got, nullptr) && got == 1 &&
               character != '\n') {
        }
        return 0;
      },
      input, 0, nullptr);
  const HANDLE either[] = {started.hProcess, reading};
  if (reading == nullptr || WaitForMultipleObjects(2, either, FALSE, INFINITE) == WAIT_OBJECT_0) {
    WaitForSingleObject(started.hProcess, INFINITE);
    DWORD status = 3;
    GetExitCodeProcess(started.hProcess, &status);
    return static_cast<int>(status);
  }
  if (logoff) {
    if (!endSession(started.dwProcessId)) {
      TerminateProcess(started.hProcess, 3);
      return fail("finding a top-level window");
    }
    WaitForSingleObject(started.hProcess, INFINITE);
    DWORD status = 3;
    GetExitCodeProcess(started.hProcess, &status);
    return static_cast<int>(status);
  }
  const LPTHREAD_START_ROUTINE routine = ctrlRoutineIn(started.hProcess);
  if (routine == nullptr) {
    TerminateProcess(started.hProcess, 3);
    return fail("finding CtrlRoutine");
  }
  const HANDLE thread =
      CreateRemoteThread(started.hProcess, nullptr, 0, routine,
                         reinterpret_cast<void*>(static_cast<std::uintptr_t>(event)), 0, nullptr);
  if (thread == nullptr) {
    TerminateProcess(started.hProcess, 3);
    return fail("CreateRemoteThread");
  }
  CloseHandle(thread);
  WaitForSingleObject(started.hProcess, INFINITE);
  DWORD status = 3;
  GetExitCodeProcess(started.hProcess, &status);
  CloseHandle(started.hProcess);
  LocalFree(arguments);
  return static_cast<int>(status);
}
