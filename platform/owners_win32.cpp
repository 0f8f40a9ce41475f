// Who owns a file, and who this process runs as, as SID texts.
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <cstdint>
#include <vector>

#include "platform/file_system_win32.h"
#include "platform/win32_text.h"

namespace platform {
namespace {

// A SID in its text form ("S-1-5-..."); empty when it has none.
std::string SidText(PSID sid) {
  std::string text;
  LPWSTR wide = nullptr;
  if (sid != nullptr && ::ConvertSidToStringSidW(sid, &wide)) {
    text = Utf8FromWide(wide).value_or(std::string());
    ::LocalFree(wide);
  }
  return text;
}

}  // namespace

// The owner SID of the file behind `handle` as a string, empty where the file system keeps none
// (FAT) or the handle may not read it.
std::string OwnerOf(HANDLE handle) {
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (::GetSecurityInfo(handle, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                        &descriptor) != ERROR_SUCCESS) {
    return {};
  }
  std::string text = SidText(owner);
  ::LocalFree(descriptor);
  return text;
}

// The user this process runs as, as a SID text; empty when the token cannot be read.
std::string ProcessUserSid() {
  HANDLE opened = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &opened)) return {};
  const Win32Handle token(opened);
  DWORD size = 0;
  ::GetTokenInformation(token.Get(), TokenUser, nullptr, 0, &size);
  if (size == 0) return {};
  std::vector<std::uint64_t> buffer(size / sizeof(std::uint64_t) + 1);  // aligned for TOKEN_USER
  if (!::GetTokenInformation(token.Get(), TokenUser, buffer.data(), size, &size)) return {};
  return SidText(reinterpret_cast<const TOKEN_USER*>(buffer.data())->User.Sid);
}

bool IsUserOrAdministratorSid(const std::string& owner) {
  static const std::string user = ProcessUserSid();
  constexpr const char* kAdministrators = "S-1-5-32-544";
  constexpr const char* kSystem = "S-1-5-18";
  return !owner.empty() && (owner == user || owner == kAdministrators || owner == kSystem);
}

bool IsOwnedByAnotherUser(const FileStatus& status) {
  return !status.owner.empty() && !IsUserOrAdministratorSid(status.owner);
}

}  // namespace platform
