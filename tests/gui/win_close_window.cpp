// win_close_window TITLE: asks the top-level window of that title to close, as its close button
// does (WM_SYSCOMMAND with SC_CLOSE), for the end-to-end test of the Windows build under Wine.
#include <windows.h>

#include <cstdio>
#include <string>

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: win_close_window TITLE\n");
    return 2;
  }
  HWND window = FindWindowW(nullptr, argv[1]);
  if (window == nullptr) {
    std::fprintf(stderr, "win_close_window: no such window\n");
    return 1;
  }
  return PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0) ? 0 : 1;
}
