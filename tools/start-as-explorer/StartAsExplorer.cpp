// Starts a command line as Windows starts a Run key's entry at logon: a console program in a new
// console of its own, no standard handle of this program's given to it, and this program gone
// at once, for the tests under Wine, whose own start of a program shares its console:
//
//   start_as_explorer COMMAND-LINE
//
// COMMAND-LINE is the whole line, as the Run key holds it. The status is 0 once the program is
// started, or 3 with a line when it could not be.

#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

int wmain(int argc, wchar_t* argv[]) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: start_as_explorer COMMAND-LINE\n");
    return 3;
  }
  std::wstring line = argv[1];
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  // No handle is inherited: the program's standard handles are its new console's.
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE,
                      CREATE_NEW_CONSOLE | CREATE_UNICODE_ENVIRONMENT, nullptr, nullptr, &startup,
                      &started)) {
    std::fprintf(stderr, "start_as_explorer: CreateProcess failed (%lu)\n", GetLastError());
    return 3;
  }
  std::printf("%lu\n", static_cast<unsigned long>(started.dwProcessId));
  CloseHandle(started.hThread);
  CloseHandle(started.hProcess);
  return 0;
}
