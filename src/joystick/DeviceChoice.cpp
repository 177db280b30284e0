/*
 * Sorts the text that names a controller by its shape alone, then compares it with just the one
 * property of that kind, so all-digit text is never tried as part of a name.
 */
#include "joystick/DeviceChoice.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "joystick/LetterCase.h"

namespace joystick_udp {

namespace {

bool allOf(const char* text, int (*test)(int)) {
  for (; *text != '\0'; ++text) {
    // The cast keeps bytes above 127, as in UTF-8 names, from reaching the test as negative
    // values.
    if (test(static_cast<unsigned char>(*text)) == 0) {
      return false;
    }
  }
  return true;
}

}  // namespace

DeviceKind deviceKind(const char* which) {
  // 32 digits are a GUID rather than an index no machine has.
  if (std::strlen(which) == 32 && allOf(which, std::isxdigit)) {
    return DeviceKind::Guid;
  }
  // Empty text would pass allOf, so it is ruled out here and ends as Name.
  if (*which != '\0' && allOf(which, std::isdigit)) {
    return DeviceKind::Index;
  }
  if (which[0] == '/' || which[0] == '\\') {
    return DeviceKind::Path;
  }
  return DeviceKind::Name;
}

bool deviceMatches(const char* which, int index, const char* name, const char* guid,
                   const char* path) {
  switch (deviceKind(which)) {
    case DeviceKind::Index: {
      // strtoul tells of a number too large only through errno, so an old value must not linger.
      errno = 0;
      const unsigned long wanted = std::strtoul(which, nullptr, 10);
      return errno == 0 && index >= 0 && wanted == static_cast<unsigned long>(index);
    }
    case DeviceKind::Guid:
      return guid != nullptr && sameInAnyCase(which, guid);
    case DeviceKind::Path:
      return path != nullptr && sameInAnyCase(which, path);
    case DeviceKind::Name:
      return name != nullptr && containsInAnyCase(name, which);
  }
  return false;
}

}  // namespace joystick_udp
