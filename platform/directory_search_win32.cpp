// Win32 folder listings, read through the held folder handle.
#include <windows.h>

#include <memory>
#include <string_view>

#include "platform/file_system_win32.h"
#include "platform/win32_text.h"

namespace platform {

struct DirectorySearch::State {
  static constexpr std::size_t kBufferWords = 8192;  // 64 KiB, 8-byte aligned for the records
  HANDLE folder = INVALID_HANDLE_VALUE;
  std::unique_ptr<std::uint64_t[]> buffer = std::make_unique_for_overwrite<std::uint64_t[]>(kBufferWords);
  bool started = false;
  bool filled = false;
  std::size_t position = 0;
  std::string name;
};

bool DirectorySearch::Next(Entry& entry) {
  State& state = *state_;
  for (;;) {
    if (!state.filled) {
      // Read through the folder's own handle: the listing is of the folder that is held.
      const auto info_class = state.started ? FileIdBothDirectoryInfo : FileIdBothDirectoryRestartInfo;
      state.started = true;
      if (!::GetFileInformationByHandleEx(state.folder, info_class, state.buffer.get(),
                                          static_cast<DWORD>(State::kBufferWords * sizeof(std::uint64_t)))) {
        if (::GetLastError() != ERROR_NO_MORE_FILES) failure_ = LastSystemError();
        return false;
      }
      state.filled = true;
      state.position = 0;
    }
    const auto* bytes = reinterpret_cast<const char*>(state.buffer.get());
    const auto* found = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(bytes + state.position);
    if (found->NextEntryOffset == 0) {
      state.filled = false;
    } else {
      state.position += found->NextEntryOffset;
    }
    const std::wstring_view wide(found->FileName, found->FileNameLength / sizeof(wchar_t));
    if (wide == L"." || wide == L"..") continue;
    // For a reparse point, EaSize holds its tag.
    entry.kind = KindFrom(found->FileAttributes, found->EaSize);
    if (auto utf8 = Utf8FromWide(wide)) {
      state.name = std::move(*utf8);
    } else {
      // A name that is no valid UTF-16 (a lone surrogate) has no UTF-8 form that would find it
      // again; it is shown with U+FFFD and reported as something the walk leaves alone.
      state.name = Utf8FromWideLossy(wide);
      entry.kind = EntryKind::Other;
    }
    entry.name = state.name;
    return true;
  }
}

void DirectorySearch::DeleteState::operator()(State* state) const { delete state; }

Expected<DirectorySearch> DirectorySearch::Open(const Folder& folder) {
  StatePointer state(new State);
  state->folder = Handle(folder.Native());
  return DirectorySearch(std::move(state));
}

}  // namespace platform
