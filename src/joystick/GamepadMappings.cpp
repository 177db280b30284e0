/*
 * Checks a mappings file step by step, then hands its whole text to SDL from memory. Each failing
 * step prints one line with the path and a reason, and ends the load before SDL is given anything.
 * The count of lines for this system comes first because SDL does not treat a file without any as
 * an error.
 */
#include "joystick/GamepadMappings.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <string_view>
#include <system_error>

#include "console/Console.h"

namespace joystick_udp {

namespace {

constexpr const char* kFailed = "Failed to load gamepad mappings from";
constexpr const char kPlatformField[] = "platform:";

bool sameLetters(const char* a, const char* b, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::size_t mappingsFor(const char* text, std::size_t size, const char* platform) {
  const std::size_t platformLength = std::strlen(platform);
  const std::string_view all(text, size);
  std::size_t count = 0;
  for (std::size_t start = 0; start < all.size();) {
    // A last line without a newline ends at the text's end; start then passes the size and the
    // loop stops.
    const std::size_t end = std::min(all.find('\n', start), all.size());
    const std::string_view line = all.substr(start, end - start);
    start = end + 1;
    // As SDL reads a line: the first platform field, up to its comma.
    const std::size_t field = line.find(kPlatformField);
    if (field == std::string_view::npos) {
      continue;
    }
    // sizeof counts the closing zero too: 10 for the 9 characters of the field.
    const std::string_view value = line.substr(field + sizeof kPlatformField - 1);
    const std::size_t comma = value.find(',');
    // For "Linux" the comma must stand at 5, which also keeps sameLetters inside the line. A value
    // without a comma gives npos and is not counted.
    if (comma == platformLength && sameLetters(value.data(), platform, platformLength)) {
      ++count;
    }
  }
  return count;
}

bool loadGamepadMappings(const char* path) {
  // The path is UTF-8, as the command line gives it on every system.
  const std::filesystem::path file = std::filesystem::u8path(path);
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(file, error);
  if (error) {
    sayLine(ConsoleStream::Error, "%s %s: cannot open (%s)", kFailed, path,
            error.message().c_str());
    return false;
  }
  // Some systems open a directory as a stream and fail only on reading, so it is told apart
  // beforehand.
  if (std::filesystem::is_directory(status)) {
    sayLine(ConsoleStream::Error, "%s %s: is a directory", kFailed, path);
    return false;
  }
  // Cleared so that the reason printed is not left from an earlier call; where the stream sets
  // none, a general one stands in.
  errno = 0;
  std::ifstream stream(file, std::ios::binary);
  if (!stream) {
    sayLine(ConsoleStream::Error, "%s %s: cannot open (%s)", kFailed, path,
            std::strerror(errno != 0 ? errno : EACCES));
    return false;
  }
  const std::string text((std::istreambuf_iterator<char>(stream)),
                         std::istreambuf_iterator<char>());
  if (stream.bad()) {
    sayLine(ConsoleStream::Error, "%s %s: cannot read (%s)", kFailed, path,
            std::strerror(errno != 0 ? errno : EIO));
    return false;
  }
  // SDL takes the size as an int, so the cast below needs this limit.
  if (text.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    sayLine(ConsoleStream::Error, "%s %s: cannot read (%s)", kFailed, path, std::strerror(EFBIG));
    return false;
  }
  const char* const platform = SDL_GetPlatform();
  if (mappingsFor(text.data(), text.size(), platform) == 0) {
    sayLine(ConsoleStream::Error, "%s %s: holds no gamepad mapping for %s", kFailed, path,
            platform);
    return false;
  }
  SDL_RWops* const memory = SDL_RWFromConstMem(text.data(), static_cast<int>(text.size()));
  // The 1 has SDL free the stream object; the text itself stays ours and outlives the call.
  if (SDL_GameControllerAddMappingsFromRW(memory, 1) < 0) {
    sayLine(ConsoleStream::Error, "%s %s: %s", kFailed, path, SDL_GetError());
    return false;
  }
  return true;
}

}  // namespace joystick_udp
