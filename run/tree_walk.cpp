#include "run/tree_walk.h"

#include <algorithm>
#include <utility>

#include "platform/temporary_name.h"
#include "platform/volumes.h"

namespace {

// Far deeper than any real tree; a deeper one is made to exhaust the walking thread's stack.
constexpr std::size_t kMaxDepth = 4096;

bool IsBlank(const std::string& entry) {
  return std::all_of(entry.begin(), entry.end(), [](char c) { return static_cast<unsigned char>(c) <= 32; });
}

}  // namespace

// One folder of the current branch. While it is held it has its handle and its listing; once let
// go, the entries it had yet to deliver wait in `rest` until the walk comes back to it.
struct TTreeWalk::Level {
  std::string name;  // relative to the parent; the path given for the first level
  platform::FileIdentity identity;
  std::size_t path_length = 0;  // of `path_`, up to and including this level's separator
  std::shared_ptr<platform::Folder> folder;  // shared with the visitor's files still in hand
  std::optional<platform::DirectorySearch> search;
  std::vector<std::pair<std::string, platform::EntryKind>> rest;
  std::size_t next_rest = 0;
  bool released = false;
};

TTreeWalk::TTreeWalk(TWalkVisitor& visitor, const TAbortRequest& abort, std::size_t handle_share)
    : visitor_(visitor),
      abort_(abort),
      budget_(std::max<std::size_t>(
          ShareHandles(1, platform::OpenFileLimit()).walk_folders / std::max<std::size_t>(handle_share, 1), 2)) {}

TTreeWalk::~TTreeWalk() = default;

void TTreeWalk::WalkObjects(const std::vector<std::string>& objects) {
  for (const std::string& given : objects) {
    if (abort_.IsSet()) break;
    const std::string entry = platform::WithSystemSeparators(given);
    if (IsBlank(entry)) continue;
    WalkEntry(entry);
    visitor_.ObjectDone();
  }
}

// The entry's last component is looked at in its folder: another user's link there is not
// followed, a link of the user's own or root's is (as a path), and anything else is opened
// through that folder, never through a link put in its place after the look.
void TTreeWalk::WalkEntry(const std::string& entry) {
  std::string trimmed = entry;
  while (trimmed.size() > 1 && platform::IsPathSeparator(trimmed.back())) trimmed.pop_back();
  std::string name;
  auto parent = platform::Folder::OpenParentOf(trimmed, name);
  platform::EntryKind kind = platform::EntryKind::Link;  // nothing to look at: taken as given
  if (parent && !name.empty()) {
    if (const auto target = parent->ForeignLinkTarget(name)) {
      visitor_.LinkNotFollowed(entry, *target);
      return;
    }
    kind = parent->KindOf(name);
  }
  if (kind == platform::EntryKind::Link || kind == platform::EntryKind::Missing) {
    // Files reach the list only through the extension test, so it is not repeated here.
    if (platform::FileExists(entry)) {
      std::string file_name;
      if (auto folder = platform::Folder::OpenParentOf(entry, file_name)) {
        const auto held = std::make_shared<platform::Folder>(std::move(*folder));
        visitor_.FileFound({held, file_name, entry, /*follow_link=*/true, /*listed=*/true});
      }
    }
    if (platform::DirectoryExists(entry)) WalkFolder(entry);
  } else if (kind == platform::EntryKind::File) {
    const auto held = std::make_shared<platform::Folder>(std::move(*parent));
    visitor_.FileFound({held, name, entry, /*follow_link=*/false, /*listed=*/true});
  } else if (kind == platform::EntryKind::Directory) {
    auto child = parent->OpenChild(name);
    { const platform::Folder let_go = std::move(*parent); }  // one handle fewer during the walk
    WalkOpened(entry, std::move(child));
  }
}

void TTreeWalk::WalkFolder(const std::string& folder) { WalkOpened(folder, platform::Folder::Open(folder)); }

void TTreeWalk::WalkOpened(const std::string& folder, platform::Expected<platform::Folder> opened) {
  path_ = folder;
  // A folder given with its separator ("C:\\", "/data/") keeps it as the only one.
  if (path_.empty() || !platform::IsPathSeparator(path_.back())) path_.push_back(platform::PathSeparator());
  root_ = folder;
  levels_.clear();

  Level level;
  level.name = folder;
  level.path_length = path_.size();
  visitor_.FolderEntered(path_);
  if (!opened) {
    visitor_.FolderNotWalked(path_, opened.Error().Reason());
    return;
  }
  // A kernel pseudo file system holds no user files, even when the user lists one. Folders below
  // are looked at again only where they lie on another volume.
  if (platform::VolumeKindOf(opened->Native()) == platform::VolumeKind::Pseudo) return;
  level.identity = opened->Identity();
  level.folder = std::make_shared<platform::Folder>(std::move(*opened));
  ScanLevel(level);
}

// `level` is opened (and entered) by the caller; this lists and walks it.
void TTreeWalk::ScanLevel(Level& level) {
  std::optional<platform::Expected<platform::DirectorySearch>> search(platform::DirectorySearch::Open(*level.folder));
  while (!*search && platform::IsOutOfHandles(search->Error()) && visitor_.WaitForHandle()) {
    search.emplace(platform::DirectorySearch::Open(*level.folder));
  }
  if (!*search) {
    visitor_.FolderNotWalked(path_, search->Error().Reason());
    return;
  }
  level.search.emplace(std::move(**search));
  levels_.push_back(&level);
  struct PopLevel {
    std::vector<Level*>& levels;
    ~PopLevel() { levels.pop_back(); }
  } pop{levels_};

  std::string name;
  platform::EntryKind kind{};
  if (!Next(level, name, kind)) return;
  if (abort_.IsSet()) return;
  for (;;) {
    if (kind == platform::EntryKind::Directory) {
      if (name != "." && name != "..") {
        path_.resize(level.path_length);
        path_.append(name).push_back(platform::PathSeparator());
        visitor_.FolderEntered(path_);
        auto child = OpenSubFolder(level, name);
        // Another volume is entered only when it is of a kind the default list holds: no walk
        // of a disk crosses into a USB stick, a memory file system or a mounted image.
        if (child && child->Identity().device != level.identity.device &&
            !platform::IsWalkedByDefault(platform::VolumeKindOf(child->Native()))) {
          child.reset();
        }
        if (child) {
          Level sub;
          sub.name = name;
          sub.identity = child->Identity();
          sub.path_length = path_.size();
          sub.folder = std::make_shared<platform::Folder>(std::move(*child));
          ScanLevel(sub);
        }
      }
    } else if (kind == platform::EntryKind::File && visitor_.Wants(name)) {
      path_.resize(level.path_length);
      path_.append(name);
      if (level.folder || Reopen(level)) visitor_.FileFound({level.folder, name, path_, /*follow_link=*/false});
    } else if (kind == platform::EntryKind::File && platform::IsTemporaryName(name)) {
      path_.resize(level.path_length);
      path_.append(name);
      if (level.folder || Reopen(level)) visitor_.TemporaryFound({level.folder, name, path_, /*follow_link=*/false});
    }
    // Links are neither followed nor handed on; FIFOs, sockets and devices are no files to
    // decrypt (opening a FIFO would stall the walk).
    visitor_.EntryDone();

    if (!Next(level, name, kind)) return;
    if (abort_.IsSet()) return;
  }
}

bool TTreeWalk::Next(Level& level, std::string& name, platform::EntryKind& kind) {
  if (level.released) {
    if (level.next_rest == level.rest.size()) return false;
    std::tie(name, kind) = std::move(level.rest[level.next_rest++]);
    return true;
  }
  platform::DirectorySearch::Entry entry;
  if (!level.search->Next(entry)) {
    if (const auto failure = level.search->Failure()) {
      path_.resize(level.path_length);
      visitor_.FolderNotWalked(path_, failure->Reason());
    }
    return false;
  }
  name.assign(entry.name);
  kind = entry.kind;
  return true;
}

// Opens the sub-folder `name` of `parent`, letting go of outer folders first when the walk holds
// as many as it may, or when the system has no handle left.
std::optional<platform::Folder> TTreeWalk::OpenSubFolder(Level& parent, const std::string& name) {
  if (!parent.folder && !Reopen(parent)) return std::nullopt;
  if (levels_.size() >= kMaxDepth) {
    visitor_.FolderNotWalked(path_, "the folders are nested too deeply");
    return std::nullopt;
  }
  const auto is_held = [](const Level* level) { return level->folder != nullptr; };
  if (static_cast<std::size_t>(std::count_if(levels_.begin(), levels_.end(), is_held)) >= budget_) {
    ReleaseOutermost();
  }
  for (;;) {
    auto child = parent.folder->OpenChild(name);
    if (child) return std::move(*child);
    if (!platform::IsOutOfHandles(child.Error())) {
      // A link, a file or nothing by now is no folder to walk, as if it had been listed so.
      if (parent.folder->KindOf(name) == platform::EntryKind::Directory) {
        visitor_.FolderNotWalked(path_, child.Error().Reason());
      }
      return std::nullopt;
    }
    if (std::none_of(levels_.begin(), levels_.end() - 1, is_held)) {
      // No folder of its own left to let go: the files in work let go of theirs.
      if (visitor_.WaitForHandle()) continue;
      visitor_.FolderNotWalked(path_, child.Error().Reason());
      return std::nullopt;
    }
    ReleaseOutermost();
  }
}

// Lets go of the outermost folder still held (never the innermost, which is being walked): what
// it has yet to list is read now and kept.
void TTreeWalk::ReleaseOutermost() {
  for (std::size_t i = 0; i + 1 < levels_.size(); ++i) {
    Level& level = *levels_[i];
    if (!level.folder) continue;
    if (!level.released) {
      platform::DirectorySearch::Entry entry;
      while (level.search->Next(entry)) level.rest.emplace_back(std::string(entry.name), entry.kind);
      if (const auto failure = level.search->Failure()) {
        visitor_.FolderNotWalked(path_.substr(0, level.path_length), failure->Reason());
      }
      level.search.reset();
      level.released = true;
    }
    level.folder.reset();
    return;
  }
}

// Opens a folder that was let go again, from its deepest held ancestor (or the walk's first
// folder) down, each step checked to reach the very folder walked before; a folder moved or
// swapped meanwhile is not walked further. The innermost folders of that chain stay held, so the
// way back up does not have to start from the top again at every level.
bool TTreeWalk::Reopen(Level& level) {
  const auto index = static_cast<std::size_t>(std::find(levels_.begin(), levels_.end(), &level) - levels_.begin());
  std::size_t start = index;
  while (start > 0 && !levels_[start]->folder) --start;
  const std::size_t keep_from = index - std::min(index, std::max<std::size_t>(budget_ / 2, 1) - 1);
  std::optional<platform::Folder> transient;
  const platform::Folder* from = levels_[start]->folder.get();
  std::optional<platform::SystemError> failure;
  for (std::size_t i = from != nullptr ? start + 1 : 0; i <= index; ++i) {
    const auto open = [&] { return from != nullptr ? from->OpenChild(levels_[i]->name) : platform::Folder::Open(root_); };
    auto opened = open();
    while (!opened && platform::IsOutOfHandles(opened.Error()) && visitor_.WaitForHandle()) opened = open();
    if (!opened || opened->Identity() != levels_[i]->identity) {
      failure = opened ? platform::SystemError{} : opened.Error();
      break;
    }
    if (i >= keep_from) {
      levels_[i]->folder = std::make_shared<platform::Folder>(std::move(*opened));
      from = levels_[i]->folder.get();
    } else {
      transient = std::move(*opened);
      from = &*transient;
    }
  }
  if (failure || !level.folder) {
    visitor_.FolderNotWalked(path_.substr(0, level.path_length),
                             failure && failure->code != 0 ? failure->Reason()
                                                           : "the folder was moved or replaced during the walk");
    level.rest.resize(level.next_rest);
    return false;
  }
  return true;
}
