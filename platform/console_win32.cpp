// Win32 console: Ctrl-C, Ctrl-Break and closing the console window stop the run; text reaches a
// console as UTF-16 (WriteConsoleW, so every name shows whatever the console's code page) and a
// redirected stream as the program's UTF-8 bytes.
#include <windows.h>

#include <algorithm>
#include <atomic>

#include "platform/console.h"
#include "platform/win32_text.h"

namespace platform {
namespace {

HANDLE HandleOf(StandardStream stream) {
  return ::GetStdHandle(stream == StandardStream::Output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
}

bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode) != 0;
}

std::atomic<void (*)()> g_on_stop{nullptr};

// Runs on a thread of its own that the system starts for the event.
BOOL WINAPI OnConsoleEvent(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) return FALSE;
  if (auto* on_stop = g_on_stop.load()) on_stop();
  // After a close event the system ends the process as soon as this returns (or after about five
  // seconds): the wait gives the run that time to finish its file and save the log.
  if (event == CTRL_CLOSE_EVENT) ::Sleep(5000);
  return TRUE;
}

}  // namespace

bool IsTerminal(StandardStream stream) { return IsConsole(HandleOf(stream)); }

std::size_t TerminalWidth() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (::GetConsoleScreenBufferInfo(HandleOf(StandardStream::Error), &info) != 0 &&
      info.srWindow.Right > info.srWindow.Left) {
    return static_cast<std::size_t>(info.srWindow.Right - info.srWindow.Left + 1);
  }
  return 80;
}

void InstallStopHandler(void (*on_stop)()) {
  g_on_stop = on_stop;
  // A program started in a new process group begins with Ctrl-C ignored; a run must still stop.
  ::SetConsoleCtrlHandler(nullptr, FALSE);
  ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

// Windows has no SIGPIPE: a write to a pipe whose reader has gone fails with ERROR_NO_DATA.
void IgnoreBrokenPipe() {}

Expected<bool> WriteToStream(StandardStream stream, std::string_view text) {
  const HANDLE handle = HandleOf(stream);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return SystemError{ERROR_INVALID_HANDLE};
  if (IsConsole(handle)) {
    const std::wstring wide = WideFromUtf8Lossy(text);
    std::wstring_view rest = wide;
    while (!rest.empty()) {
      DWORD put = 0;
      const auto chunk = static_cast<DWORD>(std::min<std::size_t>(rest.size(), 8192));
      if (!::WriteConsoleW(handle, rest.data(), chunk, &put, nullptr)) return LastSystemError();
      if (put == 0) return SystemError{ERROR_WRITE_FAULT};
      rest.remove_prefix(put);
    }
    return true;
  }
  while (!text.empty()) {
    DWORD put = 0;
    const auto chunk = static_cast<DWORD>(std::min<std::size_t>(text.size(), 1u << 20));
    if (!::WriteFile(handle, text.data(), chunk, &put, nullptr)) return LastSystemError();
    if (put == 0) return SystemError{ERROR_WRITE_FAULT};
    text.remove_prefix(put);
  }
  return true;
}

}  // namespace platform
