// POSIX (Linux) folder listings, read through the folder's own descriptor.
#include "platform/file_system_posix.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <memory>
#include <utility>

namespace platform {

// Entries come straight from getdents64 on the folder's own descriptor: no second descriptor and
// no stream per folder, which a walk of a whole disk would pay for at every folder.
struct DirectorySearch::State {
  static constexpr std::size_t kBufferWords = 4096;  // 32 KiB, 8-byte aligned for dirent64
  int folder = -1;
  std::unique_ptr<std::uint64_t[]> buffer = std::make_unique_for_overwrite<std::uint64_t[]>(kBufferWords);
  std::size_t filled = 0;
  std::size_t position = 0;
};

void DirectorySearch::DeleteState::operator()(State* state) const { delete state; }

Expected<DirectorySearch> DirectorySearch::Open(const Folder& folder) {
  StatePointer state(new State);
  state->folder = Fd(folder.Native());
  return DirectorySearch(std::move(state));
}

bool DirectorySearch::Next(Entry& entry) {
  State& state = *state_;
  if (state.position >= state.filled) {
    ssize_t got = 0;
    do {
      got = ::getdents64(state.folder, state.buffer.get(), State::kBufferWords * sizeof(std::uint64_t));
    } while (got < 0 && errno == EINTR);
    if (got <= 0) {
      if (got < 0) failure_ = LastSystemError();
      state.filled = state.position = 0;
      return false;
    }
    state.filled = static_cast<std::size_t>(got);
    state.position = 0;
  }
  const auto* bytes = reinterpret_cast<const char*>(state.buffer.get());
  const auto* found = reinterpret_cast<const struct dirent64*>(bytes + state.position);
  state.position += found->d_reclen;
  entry.name = found->d_name;
  switch (found->d_type) {
    case DT_REG: entry.kind = EntryKind::File; break;
    case DT_DIR: entry.kind = EntryKind::Directory; break;
    case DT_LNK: entry.kind = EntryKind::Link; break;
    case DT_UNKNOWN: {
      struct stat st {};
      entry.kind = ::fstatat(state.folder, found->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 ? KindFromMode(st.st_mode)
                                                                                         : EntryKind::Other;
      break;
    }
    default: entry.kind = EntryKind::Other; break;
  }
  return true;
}

}  // namespace platform
