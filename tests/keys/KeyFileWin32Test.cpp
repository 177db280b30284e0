// On Windows the keys' files are made with an access list that names their maker alone, and is
// protected, so that nothing the folder grants others reaches them. CreateFileW and
// CreateDirectoryW give a new file or folder the descriptor they are passed, as Microsoft
// documents; Wine keeps an access list of its own for files, so the descriptor itself is checked.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "keys/OwnAccessWin32.h"

using namespace joystick_udp;

namespace {

// The user who runs the test, as its token names it.
std::string tokenUser() {
  HANDLE token = nullptr;
  EXPECT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::string user(size, '\0');
  EXPECT_TRUE(GetTokenInformation(token, TokenUser, user.data(), size, &size));
  CloseHandle(token);
  return user;
}

class OwnAccessOf : public ::testing::TestWithParam<bool> {};

TEST_P(OwnAccessOf, NamesItsMakerAlone) {
  const bool folder = GetParam();
  OwnAccess access(folder);
  ASSERT_NE(access.attributes(), nullptr);
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  ASSERT_TRUE(GetSecurityDescriptorControl(access.descriptor(), &control, &revision));
  EXPECT_NE(control & SE_DACL_PROTECTED, 0) << "the folder's entries would be inherited";
  BOOL present = FALSE;
  BOOL defaulted = FALSE;
  PACL dacl = nullptr;
  ASSERT_TRUE(GetSecurityDescriptorDacl(access.descriptor(), &present, &dacl, &defaulted));
  ASSERT_TRUE(present);
  ASSERT_NE(dacl, nullptr) << "a null access list lets everyone in";
  ASSERT_EQ(dacl->AceCount, 1);
  void* entry = nullptr;
  ASSERT_TRUE(GetAce(dacl, 0, &entry));
  auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(entry);
  EXPECT_EQ(allowed->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
  EXPECT_EQ(allowed->Mask & FILE_ALL_ACCESS, static_cast<DWORD>(FILE_ALL_ACCESS));
  EXPECT_EQ((allowed->Header.AceFlags & (OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE)) != 0, folder);
  std::string user = tokenUser();
  EXPECT_TRUE(EqualSid(reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid, &allowed->SidStart));
}

INSTANTIATE_TEST_SUITE_P(KeysFiles, OwnAccessOf, ::testing::Values(false, true),
                         [](const auto& test) { return test.param ? "Folder" : "File"; });

}  // namespace
