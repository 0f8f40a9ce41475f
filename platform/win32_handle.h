// The one owner of a Win32 kernel handle inside the platform layer: closed when the owner goes,
// so no path out of a function leaks one. Both of the system's "no handle" values count as
// none (CreateFileW gives INVALID_HANDLE_VALUE, NtCreateFile and others give null).
#pragma once

#include <windows.h>

#include <utility>

namespace platform {

class Win32Handle {
 public:
  Win32Handle() = default;
  explicit Win32Handle(HANDLE handle) : handle_(handle) {}
  ~Win32Handle() { Reset(); }
  Win32Handle(Win32Handle&& other) noexcept : handle_(other.Release()) {}
  Win32Handle& operator=(Win32Handle&& other) noexcept {
    if (this != &other) {
      Reset();
      handle_ = other.Release();
    }
    return *this;
  }
  Win32Handle(const Win32Handle&) = delete;
  Win32Handle& operator=(const Win32Handle&) = delete;

  bool IsValid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
  explicit operator bool() const { return IsValid(); }
  HANDLE Get() const { return handle_; }
  // Hands the handle on to another owner (a File, a Folder).
  HANDLE Release() { return std::exchange(handle_, INVALID_HANDLE_VALUE); }
  void Reset(HANDLE handle = INVALID_HANDLE_VALUE) {
    if (IsValid()) ::CloseHandle(handle_);
    handle_ = handle;
  }

 private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

}  // namespace platform
