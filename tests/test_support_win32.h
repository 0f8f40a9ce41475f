// Windows-only test helpers: wide paths, and a file held open by another process with a chosen
// share mode (tests/file_holder_win32.cpp, built beside the test programs).
#pragma once

#include <windows.h>

#include <string>

namespace testing_support {

std::wstring WideOf(const std::string& utf8_path);

// Starts the holder program, which opens `path` with `access` and `share` (CreateFileW) and keeps
// it open until destroyed. Throws when the holder cannot open the file.
class HeldByProcess {
 public:
  HeldByProcess(const std::string& path, DWORD access, DWORD share);
  ~HeldByProcess();
  HeldByProcess(const HeldByProcess&) = delete;
  HeldByProcess& operator=(const HeldByProcess&) = delete;

 private:
  void Release();
  HANDLE process_ = nullptr;
  HANDLE release_ = nullptr;  // the holder's standard input: it lets go when this closes
};

}  // namespace testing_support
