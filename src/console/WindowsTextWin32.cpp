/*
 * Converts text between UTF-8 and UTF-16 and puts system error codes into words. Each conversion
 * asks Windows for the size first, then fills a string made to that size; systemReason passes its
 * message through utf8Text.
 */
#include <windows.h>

#include "console/WindowsText.h"

namespace joystick_udp {

std::wstring wideText(const std::string& text) {
  const int size = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
  // With length -1 the size includes the terminating null, so "abc" gives 4 and a string of 3. A
  // failed call gives 0 and hence an empty result.
  std::wstring converted(size > 1 ? static_cast<std::size_t>(size - 1) : 0, L'\0');
  if (size > 1) {
    MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, converted.data(), size);
  }
  return converted;
}

std::string utf8Text(const std::wstring& text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string converted(size > 1 ? static_cast<std::size_t>(size - 1) : 0, '\0');
  if (size > 1) {
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, converted.data(), size, nullptr, nullptr);
  }
  return converted;
}

std::string systemReason(unsigned long code) {
  // In the user's language, which the ANSI form would give in the ANSI code page.
  wchar_t text[512];
  DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                code, 0, text, sizeof text / sizeof text[0], nullptr);
  // A message made up only of these characters shrinks to length 0 and is told as "error <code>",
  // as a failed call is.
  while (length > 0 && (text[length - 1] == L'\n' || text[length - 1] == L'\r' ||
                        text[length - 1] == L'.' || text[length - 1] == L' ')) {
    --length;
  }
  return length == 0 ? "error " + std::to_string(code) : utf8Text(std::wstring(text, length));
}

}  // namespace joystick_udp
