#pragma once

#include <windows.h>

namespace joystick_udp {

// Who may use the keys' files on Windows: a security descriptor that lets the user who runs the
// program, and no one else, do anything with what it is given to. The access list is protected,
// so the folder's entries are not inherited; a folder's passes on to what is made in it. The
// descriptor is null where the user cannot be found, and the caller must then make nothing.
class OwnAccess {
 public:
  explicit OwnAccess(bool folder = false);
  ~OwnAccess();
  OwnAccess(const OwnAccess&) = delete;
  OwnAccess& operator=(const OwnAccess&) = delete;

  // What CreateFileW and CreateDirectoryW take; null where the user could not be found.
  SECURITY_ATTRIBUTES* attributes();
  PSECURITY_DESCRIPTOR descriptor() const { return descriptor_; }

 private:
  PSECURITY_DESCRIPTOR descriptor_ = nullptr;
  SECURITY_ATTRIBUTES attributes_{};
};

}  // namespace joystick_udp
