// Drops files and folders onto a window as the shell does without OLE: posts WM_DROPFILES with a
// DROPFILES block naming the paths (UTF-16, each ended by a NUL, one more NUL at the end).
// Usage: win_drop_files TITLE PATH... ; exit code 0 once the message is posted, 1 when there is
// no such window or the block cannot be made, 2 for a wrong call.
//
// The block must be readable in the window's process. Windows copies a drop's memory block into
// that process itself (WM_COPYGLOBALDATA); Wine hands the message's parameter over as it is, so
// the block is written straight into the window's process, and its address is the drop handle
// (memory that no local heap knows, which the receiver's DragFinish then leaves alone).
#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: win_drop_files TITLE PATH...\n");
    return 2;
  }
  HWND window = ::FindWindowW(nullptr, argv[1]);
  if (window == nullptr) {
    std::fprintf(stderr, "no window with that title\n");
    return 1;
  }

  std::vector<wchar_t> names;
  for (int i = 2; i < argc; ++i) {
    names.insert(names.end(), argv[i], argv[i] + std::wcslen(argv[i]));
    names.push_back(L'\0');
  }
  names.push_back(L'\0');
  DROPFILES header{};
  header.pFiles = sizeof(DROPFILES);
  header.fWide = TRUE;
  ::GetCursorPos(&header.pt);
  std::vector<unsigned char> block(sizeof(DROPFILES) + names.size() * sizeof(wchar_t));
  std::memcpy(block.data(), &header, sizeof(header));
  std::memcpy(block.data() + sizeof(DROPFILES), names.data(), names.size() * sizeof(wchar_t));

  DWORD process_id = 0;
  ::GetWindowThreadProcessId(window, &process_id);
  HANDLE process = ::OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_WRITE | PROCESS_QUERY_INFORMATION, FALSE,
                                 process_id);
  if (process == nullptr) {
    std::fprintf(stderr, "cannot open the window's process: %lu\n", ::GetLastError());
    return 1;
  }
  // Some room before the block, so that a look at what would be a heap block's header stays in
  // readable memory.
  constexpr std::size_t kLead = 64;
  auto* base = static_cast<unsigned char*>(
      ::VirtualAllocEx(process, nullptr, kLead + block.size(), MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
  SIZE_T written = 0;
  if (base == nullptr || !::WriteProcessMemory(process, base + kLead, block.data(), block.size(), &written) ||
      written != block.size()) {
    std::fprintf(stderr, "cannot write the drop block: %lu\n", ::GetLastError());
    ::CloseHandle(process);
    return 1;
  }
  ::CloseHandle(process);
  if (!::PostMessageW(window, WM_DROPFILES, reinterpret_cast<WPARAM>(base + kLead), 0)) {
    std::fprintf(stderr, "cannot post WM_DROPFILES: %lu\n", ::GetLastError());
    return 1;
  }
  return 0;
}
