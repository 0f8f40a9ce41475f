// The file-system layer the engine and the walk stand on.
//
// Paths are the platform's native narrow strings (bytes on POSIX), passed through unchanged.
// "Exclusive" opening means: the open is refused when any other open of the same file exists,
// in this process or another, at the moment of opening. Every function reports failure by its
// result and never throws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

using Path = std::string;

// Identity of a file on its volume: two paths name the same file when these are equal.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

// What one look at an open file tells.
struct FileStatus {
  FileIdentity identity;
  std::uint64_t size = 0;
  unsigned permissions = 0;  // rwx bits for owner, group and others
  unsigned owner = 0;
  unsigned group = 0;
};

// What a link-following or link-ignoring look at a path finds.
enum class EntryKind { Missing, File, Directory, Link, Other };

// Move-only owner of one open file.
class File {
 public:
  File() = default;
  explicit File(int fd) : fd_(fd) {}
  ~File();
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  bool IsOpen() const { return fd_ >= 0; }
  // Up to `size` bytes into `buffer`; 0 at the end of the file; -1 on a read error.
  std::int64_t Read(void* buffer, std::size_t size);
  // Every byte or false (disk full, I/O error).
  bool WriteAll(const void* buffer, std::size_t size);
  std::optional<FileStatus> Status() const;
  // Contents and size reach stable storage.
  bool Sync();
  // Closes and reports whether the close itself succeeded (delayed write errors surface here).
  bool Close();
  int Native() const { return fd_; }

 private:
  int fd_ = -1;
};

// Opens an existing regular file for reading with exclusive access, positioned at its start.
// Missing, unreadable, not a regular file, held open elsewhere: std::nullopt. With follow_links
// false a path whose last component is a symbolic link is refused. `status`, when given,
// receives the file's status as found at opening.
std::optional<File> OpenExclusiveForReading(const Path& path, bool follow_links = true,
                                            FileStatus* status = nullptr);

// True when an open of `path` other than ours exists (probed and released at once). False when
// nothing else holds it, or when the file system cannot tell (see the implementation notes).
bool IsHeldOpenElsewhere(const Path& path);

// Link-following tests: an existing file that is not a directory; an existing directory.
bool FileExists(const Path& path);
bool DirectoryExists(const Path& path);
// What the path itself is, without following a last-component link.
EntryKind KindOfEntry(const Path& path);
std::optional<FileIdentity> IdentityOf(const Path& path);
// True when the entry has no write permission bit at all (the POSIX read-only file).
bool IsReadOnlyFile(const Path& path);
bool DeleteFile(const Path& path);
// The folder's entry list (creations, renames, removals) reaches stable storage.
bool SyncFolder(const Path& folder);

// A new file that takes the place of `target` only when Commit() succeeds. It is written under
// a temporary name in the target's folder, so a failure or a crash never leaves a partial file
// under the target name and never destroys an existing target. Until Commit() the destructor
// removes the temporary file.
class ReplacementFile {
 public:
  // Creates the temporary file, empty and positioned at its start, with the permission bits of
  // `model` (and, when the process may, its owner and group); without a model, with the default
  // bits for new files. std::nullopt when the folder cannot take a new file.
  static std::optional<ReplacementFile> Create(const Path& target, const FileStatus* model);
  ~ReplacementFile();
  ReplacementFile(ReplacementFile&& other) noexcept;
  ReplacementFile& operator=(ReplacementFile&&) = delete;
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  File& Content() { return file_; }
  const Path& TemporaryPath() const { return temporary_; }
  // Closes the content and renames it onto the target; with `durable` the content is flushed
  // before and the folder entry after the rename. False leaves the target as it was.
  bool Commit(bool durable);
  // Closes and removes the temporary file.
  void Discard();

 private:
  ReplacementFile(Path target, Path temporary, File file);
  Path target_;
  Path temporary_;
  File file_;
  bool pending_ = true;
};

// A readdir-style listing of one folder, in the order the file system delivers its entries.
class DirectorySearch {
 public:
  struct Entry {
    std::string_view name;  // valid until the next call of Next
    EntryKind kind = EntryKind::Other;
  };
  // std::nullopt when the folder cannot be listed.
  static std::optional<DirectorySearch> Open(const Path& folder);
  ~DirectorySearch();
  DirectorySearch(DirectorySearch&& other) noexcept;
  DirectorySearch& operator=(DirectorySearch&&) = delete;
  DirectorySearch(const DirectorySearch&) = delete;
  DirectorySearch& operator=(const DirectorySearch&) = delete;

  // The next entry; false at the end of the listing or when reading it fails.
  bool Next(Entry& entry);
  // A kernel pseudo file system (proc, sysfs, devpts, cgroup, ...), which holds no user files.
  bool IsPseudoFileSystem() const;

 private:
  explicit DirectorySearch(void* handle) : handle_(handle) {}
  void* handle_ = nullptr;
};

// Raises the open-file limit to its hard maximum, so deep folder walks are not cut short.
void RaiseOpenFileLimit();

}  // namespace platform
