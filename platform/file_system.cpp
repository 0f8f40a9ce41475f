// The parts of the file-system layer that are the same on every system: ownership moves, the
// replacement file's bookkeeping and the path-based opening built on Folder.
#include <utility>

#include "platform/disk.h"
#include "platform/file_system.h"

namespace platform {

File::~File() { Close(); }

// The source is left with kNoHandle, so its destructor has nothing to close and the handle keeps
// one owner.
File::File(File&& other) noexcept : handle_(std::exchange(other.handle_, kNoHandle)) {}

File& File::operator=(File&& other) noexcept {
  // Without this test a self-move would close the file and then keep kNoHandle.
  if (this != &other) {
    Close();
    handle_ = std::exchange(other.handle_, kNoHandle);
  }
  return *this;
}

Folder::Folder(Folder&& other) noexcept
    : handle_(std::exchange(other.handle_, kNoHandle)), identity_(other.identity_) {}

// Swapping closes nothing here: the folder held before passes to `other` and stays open as long as
// that object keeps it. A self-move changes nothing.
Folder& Folder::operator=(Folder&& other) noexcept {
  std::swap(handle_, other.handle_);
  std::swap(identity_, other.identity_);
  return *this;
}

ReplacementFile::ReplacementFile(const Folder& folder, std::string name, std::string temporary, File file,
                                 Disk& disk)
    : folder_(&folder),
      disk_(&disk),
      name_(std::move(name)),
      temporary_(std::move(temporary)),
      file_(std::move(file)) {}

// The source's destructor still calls Discard, so its pending_ is cleared and the duty to clean up
// moves to the new object along with the file.
ReplacementFile::ReplacementFile(ReplacementFile&& other) noexcept
    : folder_(other.folder_),
      disk_(other.disk_),
      name_(std::move(other.name_)),
      temporary_(std::move(other.temporary_)),
      file_(std::move(other.file_)),
      pending_(std::exchange(other.pending_, false)),
      flushed_(other.flushed_),
      placed_(other.placed_),
      marked_(other.marked_) {}

ReplacementFile::~ReplacementFile() { Discard(); }

Expected<ReplacementFile> ReplacementFile::Create(const Folder& folder, const std::string& name,
                                                  const FileStatus* model) {
  return Create(folder, name, model, Disk::Real());
}

bool ReplacementFile::Flush() {
  // Only a success is remembered, so calls after it return true without another sync.
  if (!flushed_) flushed_ = disk_->Sync(file_);
  return flushed_;
}

DirectorySearch::DirectorySearch(StatePointer state) : state_(std::move(state)) {}

// The source is left with a null state_, which Next dereferences, so a moved-from search must not
// be read again.
DirectorySearch::DirectorySearch(DirectorySearch&& other) noexcept
    : state_(std::move(other.state_)), failure_(other.failure_) {}

DirectorySearch::~DirectorySearch() = default;

std::optional<File> OpenExclusiveForReading(const Path& path, FileStatus* status) {
  std::string name;
  auto folder = Folder::OpenParentOf(path, name);
  if (!folder) return std::nullopt;
  // The status is taken into a local because the caller may pass null, and it is copied out only
  // when the open succeeds, so a failure leaves the caller's status untouched.
  FileStatus found;
  auto file = folder->OpenForReading(name, /*follow_link=*/true, found);
  if (file && status != nullptr) *status = found;
  return file;
}

}  // namespace platform
