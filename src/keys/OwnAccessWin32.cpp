/*
 * Builds a security descriptor for the user of the current process and lends it out as
 * SECURITY_ATTRIBUTES. The constructor goes from process token to SID to SDDL text to descriptor;
 * a failure before the last step leaves descriptor_ null, which attributes() turns into a null
 * result. The pointer it returns lies inside the object, so the object must outlive the call that
 * uses it.
 */
#include "keys/OwnAccessWin32.h"

// After windows.h, which it needs.
#include <sddl.h>

#include <string>

namespace joystick_udp {

OwnAccess::OwnAccess(bool folder) {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
    return;
  }
  DWORD size = 0;
  // This call is expected to fail: with no buffer it only reports the size that the second call
  // needs.
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::string buffer(size, '\0');
  wchar_t* sid = nullptr;
  if (size > 0 && GetTokenInformation(token, TokenUser, buffer.data(), size, &size) &&
      ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &sid)) {
    // D:P starts a protected access list, and the one entry allows (A) full file access (FA) to
    // the SID. OICI makes files and folders created inside inherit that entry.
    const std::wstring sddl =
        std::wstring(folder ? L"D:P(A;OICI;FA;;;" : L"D:P(A;;FA;;;") + sid + L")";
    ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1,
                                                         &descriptor_, nullptr);
    LocalFree(sid);
  }
  CloseHandle(token);
}

OwnAccess::~OwnAccess() {
  if (descriptor_ != nullptr) {
    LocalFree(descriptor_);
  }
}

SECURITY_ATTRIBUTES* OwnAccess::attributes() {
  attributes_.nLength = sizeof attributes_;
  attributes_.lpSecurityDescriptor = descriptor_;
  attributes_.bInheritHandle = FALSE;
  return descriptor_ != nullptr ? &attributes_ : nullptr;
}

}  // namespace joystick_udp
