// Holds one file open for the Windows tests, as another program would:
//   qd_file_holder.exe PATH read|write SHARE
// opens PATH (SHARE: the share mode as a number, 0 for none), writes "y" (opened) or "n" to
// standard output, and keeps the file open until standard input reaches its end.
#include <windows.h>
#include <shellapi.h>

#include <cwchar>
#include <string>

int main() {
  int count = 0;
  wchar_t** arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (arguments == nullptr || count != 4) return 2;
  const DWORD access = std::wcscmp(arguments[2], L"write") == 0 ? GENERIC_WRITE : GENERIC_READ;
  const auto share = static_cast<DWORD>(std::wcstoul(arguments[3], nullptr, 10));
  const HANDLE file = ::CreateFileW(arguments[1], access, share, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  const char state = file != INVALID_HANDLE_VALUE ? 'y' : 'n';
  DWORD put = 0;
  ::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), &state, 1, &put, nullptr);
  char input = 0;
  DWORD got = 0;
  while (::ReadFile(::GetStdHandle(STD_INPUT_HANDLE), &input, 1, &got, nullptr) && got > 0) {
  }
  if (file != INVALID_HANDLE_VALUE) ::CloseHandle(file);
  return state == 'y' ? 0 : 1;
}
