#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include <QWidget>
#include <string>

#include "ui/folder_picker.h"

namespace {

// Centres the browser on the monitor that shows its owner once it exists.
int CALLBACK BrowseCallback(HWND dialog, UINT message, LPARAM /*parameter*/, LPARAM data) {
  if (message != BFFM_INITIALIZED) return 0;
  const auto owner = reinterpret_cast<HWND>(data);
  MONITORINFO monitor{};
  monitor.cbSize = sizeof(monitor);
  RECT placed{};
  if (::GetMonitorInfoW(::MonitorFromWindow(owner, MONITOR_DEFAULTTONEAREST), &monitor) &&
      ::GetWindowRect(dialog, &placed)) {
    const RECT& area = monitor.rcWork;
    const int width = placed.right - placed.left;
    const int height = placed.bottom - placed.top;
    ::SetWindowPos(dialog, nullptr, area.left + (area.right - area.left - width) / 2,
                   area.top + (area.bottom - area.top - height) / 2, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  return 0;
}

// The new dialog style needs COM in this thread; the toolkit has usually set it up already.
struct TComApartment {
  TComApartment() : initialised(SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
  ~TComApartment() {
    if (initialised) ::CoUninitialize();
  }
  bool initialised;
};

}  // namespace

namespace ui {

std::optional<QString> ShowFolderPicker(QWidget* owner, const QString& title) {
  const TComApartment apartment;
  HWND ownerWindow = owner != nullptr ? reinterpret_cast<HWND>(owner->window()->winId()) : nullptr;
  const std::wstring shownTitle = title.toStdWString();

  BROWSEINFOW browse{};
  browse.hwndOwner = ownerWindow;
  browse.pidlRoot = nullptr;  // the desktop: the whole shell namespace
  browse.lpszTitle = shownTitle.c_str();
  browse.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE | BIF_NONEWFOLDERBUTTON;
  browse.lpfn = BrowseCallback;
  browse.lParam = reinterpret_cast<LPARAM>(ownerWindow);

  PIDLIST_ABSOLUTE chosen = ::SHBrowseForFolderW(&browse);
  if (chosen == nullptr) return std::nullopt;
  wchar_t path[MAX_PATH] = {};
  const bool isFolder = ::SHGetPathFromIDListW(chosen, path) != FALSE;
  ::CoTaskMemFree(chosen);
  if (!isFolder || path[0] == L'\0') return std::nullopt;
  return QString::fromWCharArray(path);
}

}  // namespace ui
