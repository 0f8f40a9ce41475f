// The file-system layer the engine and the walk stand on.
//
// Paths and names are the platform's native narrow strings (bytes on POSIX), passed through
// unchanged. Inside a walked folder every step names its entry relative to an open `Folder`, so a
// folder renamed away or replaced by a link after it was opened can never redirect a step; only
// paths the user gave are resolved as paths (links included). "Exclusive" opening means: the open
// is refused when any other open of the same file exists at the moment of opening. Nothing here
// throws; failure is the result.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/system_error.h"

namespace platform {

using Path = std::string;

// True for a character that ends a path component: "/" on POSIX, "/" and "\\" on Windows.
bool IsPathSeparator(char c);
// The separator the system writes between a folder and a name: "/" on POSIX, "\\" on Windows.
// Every path the program builds, walks and shows is joined with it.
char PathSeparator();
// `path` with every separator written as PathSeparator(): a path the user gave as "C:/Data" is
// shown and walked as "C:\\Data" (unchanged on POSIX).
std::string WithSystemSeparators(std::string path);

// The system's own handle of an open file or folder (a descriptor on POSIX, a HANDLE on Windows),
// for the few platform functions that take one.
using NativeHandle = std::intptr_t;
inline constexpr NativeHandle kNoHandle = -1;

// Identity of a file on its volume: two names denote the same file when these are equal.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

// What one look at a file tells.
struct FileStatus {
  FileIdentity identity;
  std::uint64_t size = 0;
  // How many names (hard links) the file has: another name than the one looked at may have been
  // made by anyone who could reach the file, not only by its owner.
  std::uint64_t links = 1;
  unsigned permissions = 0;  // rwx bits for owner, group and others
  unsigned owner_id = 0;     // POSIX: the uid and gid; Windows: 0
  unsigned group_id = 0;
  // Who owns the file, comparable between files: the uid in decimal on POSIX, the owner SID
  // ("S-1-5-...") on Windows; empty when the file system keeps no owner.
  std::string owner;
  // Last change of the content, and last change of the content or the file's own data (which
  // no one can set back), in the system's own units: only for comparing two looks at a file.
  std::int64_t modified = 0;
  std::int64_t changed = 0;
  // The whole file lies in one block of its file system and that block is stored, so it can
  // have no hole (spares the look for one); false when unknown.
  bool in_one_stored_block = false;
};

// The space of the volume a folder is on, in bytes.
struct VolumeSpace {
  std::uint64_t available = 0;  // what this process may still fill
  std::uint64_t total = 0;
};

enum class EntryKind { Missing, File, Directory, Link, Other };

// Move-only owner of one open file.
class File {
 public:
  File() = default;
  explicit File(NativeHandle handle) : handle_(handle) {}
  ~File();
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  bool IsOpen() const { return handle_ != kNoHandle; }
  // Up to `size` bytes into `buffer`; 0 at the end of the file; -1 on a read error.
  std::int64_t Read(void* buffer, std::size_t size);
  // Up to `size` bytes from `offset` into `buffer`, without moving the position Read uses; 0
  // at or past the end; -1 on a read error. One positioned read: a short count is no error.
  std::int64_t ReadAt(std::uint64_t offset, void* buffer, std::size_t size);
  // Every byte or false (disk full, I/O error); then LastSystemError() says why.
  bool WriteAll(const void* buffer, std::size_t size);
  std::optional<FileStatus> Status() const;
  // True when the file has a hole (a range with no storage behind it) or is marked sparse with
  // less storage than its size; false when it has none or the file system cannot tell. `seen` is
  // the file's status as taken at opening. Leaves the position at the start of the file.
  bool HasHoles(const FileStatus& seen);
  // Contents and size reach stable storage.
  bool Sync();
  // Closes and reports whether the close itself succeeded (delayed write errors surface here).
  bool Close();
  NativeHandle Native() const { return handle_; }

 private:
  NativeHandle handle_ = kNoHandle;
};

// An open folder. Its entries are named relative to it; none of its operations follows a link
// in the entry's own name unless it says so.
struct WriteTarget;

class Folder {
 public:
  // The folder at `path`, links anywhere in the path followed (a path the user gave).
  static Expected<Folder> Open(const Path& path);
  // The folder holding `path`'s last component (".", the working folder, for a bare name) and
  // that component's name; the name is empty when the path ends in a separator.
  static Expected<Folder> OpenParentOf(const Path& path, std::string& name);
  ~Folder();
  Folder(Folder&& other) noexcept;
  Folder& operator=(Folder&& other) noexcept;
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;

  // The sub-folder `name`; refused when `name` is a link or anything but a folder.
  Expected<Folder> OpenChild(const std::string& name) const;
  FileIdentity Identity() const { return identity_; }
  NativeHandle Native() const { return handle_; }

  // What `name` is, without following a link.
  EntryKind KindOf(const std::string& name) const;
  // The status of `name` itself (a link's own status); std::nullopt when missing.
  std::optional<FileStatus> StatusOf(const std::string& name) const;
  // When `name` is a symbolic link (on Windows any reparse point that leads elsewhere) that does
  // not belong to the user running this process or to the administrator, so that it is not to be
  // followed: where it leads, for the message ("?" when that cannot be read). std::nullopt for
  // anything else, a link of the user's own or the administrator's included.
  std::optional<std::string> ForeignLinkTarget(const std::string& name) const;
  // Opens the regular file `name` for reading with exclusive access, positioned at its start.
  // Missing, unreadable, not a regular file, held open elsewhere, or (without `follow_link`) a
  // link: std::nullopt. `status` receives the file's status as found at opening.
  std::optional<File> OpenForReading(const std::string& name, bool follow_link, FileStatus& status) const;
  // True when an open of `name` other than ours exists (probed and released at once). False when
  // nothing holds it, or when the file system cannot tell.
  bool IsHeldOpenElsewhere(const std::string& name) const;
  // True when the user running this process may write `name` itself by its permission bits (an
  // administrator may write any file that has a write bit at all).
  bool MayWrite(const std::string& name) const;
  // Removes the entry `name` only while it still is the file `opened` (held by the caller) as
  // `seen` when it was opened (identity, size, modification and change times), has a write
  // permission bit, and no other open of it exists. False leaves it in place.
  bool DeleteIfUnchanged(const std::string& name, File& opened, const FileStatus& seen) const;
  // The space left on the folder's volume; std::nullopt when the system cannot tell.
  std::optional<VolumeSpace> Space() const;
  // Creates the regular file `name`, empty, with the default bits for new files; fails when
  // anything of that name exists (a link included).
  Expected<File> CreateNewFile(const std::string& name) const;
  // The entry list (creations, renames, removals) reaches stable storage.
  bool Sync() const;

 private:
  friend Expected<WriteTarget> ResolveWriteTarget(const std::string& path);
  Folder(NativeHandle handle, FileIdentity identity) : handle_(handle), identity_(identity) {}
  NativeHandle handle_ = kNoHandle;
  FileIdentity identity_;
};

class Disk;

// A new file that takes the place of the entry `name` of a folder only when Commit() succeeds.
// While it is written it has no name where the file system allows that (a crash leaves nothing
// behind) and a hidden temporary name in the same folder otherwise, and it takes such a name for
// the moment of replacing an existing file (no call puts an unnamed file in another's place); a
// failure or a crash never leaves a partial file under `name` and never destroys an existing file
// of that name. Until Commit() the destructor removes what was written; what a process stopped
// hard leaves, a later run removes (RemoveLeftoverTemporary).
class ReplacementFile {
 public:
  // Creates the new file, empty and positioned at its start, with the permission bits of `model`
  // (and, when the process may, its owner and group); without a model, with the default bits for
  // new files. The folder must outlive the replacement file. Its flush, close and naming go
  // through `disk` (platform/disk.h), which must outlive it too; without one, the real disk.
  static Expected<ReplacementFile> Create(const Folder& folder, const std::string& name,
                                          const FileStatus* model);
  static Expected<ReplacementFile> Create(const Folder& folder, const std::string& name,
                                          const FileStatus* model, Disk& disk);
  ~ReplacementFile();
  ReplacementFile(ReplacementFile&& other) noexcept;
  ReplacementFile& operator=(ReplacementFile&&) = delete;
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  File& Content() { return file_; }
  // Puts the content under `name`, replacing an existing file of that name (but never a folder);
  // without `replace_existing`, fails (EEXIST) when anything of that name exists by then. The
  // content reaches stable storage before it takes the name (Flush, unless done already): a name
  // given to data still in memory may hold an empty or partial file after a power cut. With
  // `durable` the folder's entries follow it there, so that the name itself survives a power cut
  // (as it must before the only other copy of the data goes). Closes the content. An error before
  // the name is taken leaves `name` as it was; one after it (the folder's flush) leaves the whole
  // content under `name`, and Placed() tells which.
  Expected<bool> Commit(bool durable, bool replace_existing = true);
  // The content and its size reach stable storage now; Commit does not flush them again.
  bool Flush();
  // The content has taken its name.
  bool Placed() const { return placed_; }
  // Closes and removes what was written.
  void Discard();

 private:
  ReplacementFile(const Folder& folder, std::string name, std::string temporary, File file, Disk& disk);
  bool PlaceUnderTemporaryName();
  // After Commit gave the content its name: forgets the temporary name and removes the mark
  // through `marked`, a descriptor of the content that it closes (POSIX; -1 for none).
  void FinishNaming(int marked);

  const Folder* folder_;
  Disk* disk_;
  std::string name_;
  std::string temporary_;  // empty while the content has no name
  File file_;
  bool pending_ = true;
  bool flushed_ = false;
  bool placed_ = false;
  bool marked_ = false;  // carries the mark of a temporary made by the administrator (POSIX)
};

// Removes the entry `name` of `folder` when it is a temporary that a replacement file left when
// its process was stopped before it could clean up, and says whether it did. Only a name of that
// exact form that is a regular file with no other name (never a link, nothing is followed), made
// by the user running this process (its owner; for root, also a file root marked as its own
// temporary before giving it the owner of the file it restores), that no process holds open and
// that no replacement file of this process is writing. On Windows nothing is removed.
bool RemoveLeftoverTemporary(const Folder& folder, const std::string& name);

// A listing of one open folder, in the order the file system delivers its entries. It reads
// through the folder's own handle, so the folder must outlive it, and a folder is listed once.
class DirectorySearch {
 public:
  struct Entry {
    std::string_view name;  // valid until the next call of Next
    EntryKind kind = EntryKind::Other;
  };
  static Expected<DirectorySearch> Open(const Folder& folder);
  ~DirectorySearch();
  DirectorySearch(DirectorySearch&& other) noexcept;
  DirectorySearch& operator=(DirectorySearch&&) = delete;
  DirectorySearch(const DirectorySearch&) = delete;
  DirectorySearch& operator=(const DirectorySearch&) = delete;

  // The next entry; false at the end of the listing or when reading it fails (then Failure()
  // says why).
  bool Next(Entry& entry);
  std::optional<SystemError> Failure() const { return failure_; }

 private:
  // The system's own listing state, known to the system's file alone.
  struct State;
  struct DeleteState {
    void operator()(State* state) const;
  };
  using StatePointer = std::unique_ptr<State, DeleteState>;
  explicit DirectorySearch(StatePointer state);
  StatePointer state_;
  std::optional<SystemError> failure_;
};

// Path-based steps, for the paths a user gives (links followed).
// Opens an existing regular file for reading with exclusive access; see Folder::OpenForReading.
std::optional<File> OpenExclusiveForReading(const Path& path, FileStatus* status = nullptr);
// An existing file that is not a directory; an existing directory.
bool FileExists(const Path& path);
bool DirectoryExists(const Path& path);
std::optional<FileIdentity> IdentityOf(const Path& path);

// Where a file written to `path` lands, links followed to the file they name, also when that
// file does not exist yet. A link is followed only when it belongs to the user running this
// process or to the administrator (root, or on Windows the Administrators group); otherwise
// `foreign_link` names it and nothing else is filled in. "/dev/stdout", "/dev/stderr",
// "/dev/fd/N" and "/proc/self/fd/N" name this process's own descriptor, whatever is behind it.
struct WriteTarget {
  EntryKind kind = EntryKind::Missing;  // Missing, File, Directory or Other (a device, a FIFO, ...)
  Path path;                            // for File and Missing: where the links lead
  FileStatus status;                    // for an existing file
  bool block_device = false;            // Other: a block device (a disk, a partition)
  int descriptor = -1;                  // Other: this process's descriptor that the path names
  Path foreign_link;                    // the first link that was not followed
  // For File and Missing where the system allows it: the folder it lands in, opened while the
  // links were followed, and its name there, so no later swap of a folder can redirect it.
  std::shared_ptr<Folder> folder;
  std::string name;
};
Expected<WriteTarget> ResolveWriteTarget(const Path& path);
// Opens the target, an existing file that is no regular file (a device, a FIFO, a terminal, a
// descriptor of this process), for writing as it is; a FIFO without a reader is refused rather
// than waited for.
Expected<File> OpenInPlaceForWriting(const WriteTarget& target);

// True when the file belongs to another user than the one running this process and than the
// administrator (root; on Windows the Administrators group or SYSTEM); false when its owner is
// one of those, or unknown (a file system that keeps no owners).
bool IsOwnedByAnotherUser(const FileStatus& status);

// Raises the open-file limit to its hard maximum, so deep folder walks are not cut short.
void RaiseOpenFileLimit();
// How many handles the process may hold open at once (after RaiseOpenFileLimit): the soft
// RLIMIT_NOFILE on POSIX (a large number where it is unlimited), a large number on Windows.
std::size_t OpenFileLimit();
// True when `error` says that the process has run out of handles.
bool IsOutOfHandles(const SystemError& error);
// True when `error` says that the name was taken (ReplacementFile::Commit without replacing).
bool IsNameTaken(const SystemError& error);

}  // namespace platform
