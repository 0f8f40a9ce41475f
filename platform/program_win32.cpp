/*
 * Splits the process's own command line into arguments and reads versions from files' resources.
 * Both public version functions only settle on a wide file name and hand it to VersionOfFile; a
 * failing step there gives std::nullopt, while a command line that cannot be split gives an empty
 * list.
 */
#include <windows.h>
#include <shellapi.h>
#include <winver.h>

#include <memory>

#include "platform/program.h"
#include "platform/win32_text.h"

namespace platform {

std::vector<std::string> ProgramArguments(int, char**) {
  int count = 0;
  LPWSTR* const wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return {};
  std::vector<std::string> arguments;
  for (int i = 1; i < count; ++i) arguments.push_back(Utf8FromWideLossy(wide[i]));
  // The array and its strings are one block, so a single call frees them once they are converted.
  LocalFree(wide);
  return arguments;
}

namespace {

std::optional<FileVersion> VersionOfFile(const std::wstring& name) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(name.c_str(), &ignored);
  if (size == 0) return std::nullopt;
  const auto buffer = std::make_unique<unsigned char[]>(size);
  if (!GetFileVersionInfoW(name.c_str(), 0, size, buffer.get())) return std::nullopt;
  void* block = nullptr;
  UINT block_size = 0;
  // The block lies inside buffer, so its fields are copied out before buffer goes.
  if (!VerQueryValueW(buffer.get(), L"\\", &block, &block_size) || block_size < sizeof(VS_FIXEDFILEINFO)) {
    return std::nullopt;
  }
  const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(block);
  FileVersion version;
  // Each DWORD packs two numbers: 0x00020005 here gives major 2 and minor 5.
  version.major = HIWORD(fixed->dwFileVersionMS);
  version.minor = LOWORD(fixed->dwFileVersionMS);
  version.release = HIWORD(fixed->dwFileVersionLS);
  version.build = LOWORD(fixed->dwFileVersionLS);
  version.pre_release = (fixed->dwFileFlags & VS_FF_PRERELEASE) != 0;
  return version;
}

}  // namespace

std::optional<FileVersion> ProgramFileVersion(const std::string& path) {
  const std::optional<std::wstring> name = Win32Path(path);
  if (!name) return std::nullopt;
  return VersionOfFile(*name);
}

std::optional<FileVersion> OwnProgramVersion() {
  // Long enough for any path the system hands out; it says so when the name was cut.
  std::wstring name(32768, L'\0');
  const DWORD length = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
  // A cut name returns the buffer size itself, 32768, so equality counts as failure.
  if (length == 0 || length >= name.size()) return std::nullopt;
  name.resize(length);
  return VersionOfFile(name);
}

}  // namespace platform
