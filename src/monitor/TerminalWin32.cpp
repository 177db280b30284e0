#include <windows.h>

#include "monitor/Terminal.h"

namespace joystick_udp {

namespace {

// Virtual-terminal mode (Windows 10 and later), in which the screen's control sequences work.
constexpr DWORD kScreenMode =
    ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING | DISABLE_NEWLINE_AUTO_RETURN;
constexpr char kHideCursor[] = "\x1b[?25l";

// The buffer that was active, opened as CONOUT$: a handle of standard output may follow
// whichever buffer is active (Wine's does), and could not make the console's own active again.
HANDLE consoleBuffer = nullptr;
HANDLE screenBuffer = nullptr;  // the screen's own while the terminal is entered

HANDLE makeScreenBuffer() {
  const HANDLE made =
      CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, CONSOLE_TEXTMODE_BUFFER, nullptr);
  if (made == INVALID_HANDLE_VALUE) {
    return nullptr;
  }
  if (SetConsoleMode(made, kScreenMode) == 0) {
    CloseHandle(made);
    return nullptr;
  }
  return made;
}

// Making the console's own buffer active again needs no write.
void giveBack() {
  if (consoleBuffer != nullptr) {
    SetConsoleActiveScreenBuffer(consoleBuffer);
  }
}

}  // namespace

Terminal::Screen Terminal::available(std::string& reason) {
  DWORD mode = 0;
  if (GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) == 0) {
    return Screen::NotATerminal;
  }
  const HANDLE probe = makeScreenBuffer();
  if (probe == nullptr) {
    reason = "no virtual-terminal mode";
    return Screen::Unable;
  }
  CloseHandle(probe);
  return Screen::Yes;
}

Terminal::Terminal(Output& output, Requests& requests) : output_(output), requests_(requests) {
  enter();
}

Terminal::~Terminal() { leave(); }

void Terminal::enter() {
  consoleBuffer =
      CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  if (consoleBuffer == INVALID_HANDLE_VALUE) {
    consoleBuffer = nullptr;
    return;
  }
  screenBuffer = makeScreenBuffer();
  if (screenBuffer == nullptr) {
    CloseHandle(consoleBuffer);
    consoleBuffer = nullptr;
    return;
  }
  DWORD written = 0;
  WriteFile(screenBuffer, kHideCursor, sizeof kHideCursor - 1, &written, nullptr);
  SetConsoleActiveScreenBuffer(screenBuffer);
  entered_ = true;
}

void Terminal::leave() {
  if (!entered_) {
    return;
  }
  entered_ = false;
  giveBack();
  CloseHandle(screenBuffer);
  screenBuffer = nullptr;
  CloseHandle(consoleBuffer);
  consoleBuffer = nullptr;
}

bool Terminal::show(const std::string& lines, int rows) {
  if (screenBuffer == nullptr || requests_.stop()) {
    return false;
  }
  const std::string frame = inPlace(lines, rows);
  return output_.writeTo(reinterpret_cast<std::intptr_t>(screenBuffer), frame.data(), frame.size());
}

bool Terminal::size(int& columns, int& rows) const {
  CONSOLE_SCREEN_BUFFER_INFO info;
  const HANDLE buffer = screenBuffer != nullptr ? screenBuffer : GetStdHandle(STD_OUTPUT_HANDLE);
  if (GetConsoleScreenBufferInfo(buffer, &info) == 0) {
    return false;
  }
  columns = info.srWindow.Right - info.srWindow.Left + 1;
  rows = info.srWindow.Bottom - info.srWindow.Top + 1;
  return true;
}

}  // namespace joystick_udp
