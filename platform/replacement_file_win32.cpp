// Win32 replacement files: written under a hidden temporary name, renamed onto the output name
// through the held handle.
#include <windows.h>

#include "platform/disk.h"
#include "platform/file_system_win32.h"
#include "platform/temporary_name.h"

namespace platform {

Expected<ReplacementFile> ReplacementFile::Create(const Folder& folder, const std::string& name,
                                                  const FileStatus* /*model*/, Disk& disk) {
  if (!IsEntryName(name)) return Error(ERROR_INVALID_NAME);
  // Windows cannot create a file without a name, so the content is written under a hidden
  // temporary name (share mode 0, DELETE for the rename onto the output name). The output gets
  // FILE_ATTRIBUTE_NORMAL whatever the model's attributes were.
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string temporary = TemporaryNameFor(name);
    Win32Handle handle;
    const DWORD error = OpenRelative(Handle(folder.Native()), temporary,
                                     FILE_READ_DATA | FILE_WRITE_DATA | FILE_READ_ATTRIBUTES |
                                         FILE_WRITE_ATTRIBUTES | DELETE,
                                     0, FILE_CREATE, FILE_NON_DIRECTORY_FILE, FILE_ATTRIBUTE_HIDDEN,
                                     /*follow=*/false, handle);
    if (error == 0) {
      return ReplacementFile(folder, name, std::move(temporary), File(AsNative(handle.Release())), disk);
    }
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return Error(error);
  }
  return Error(ERROR_FILE_EXISTS);
}

bool ReplacementFile::PlaceUnderTemporaryName() { return !temporary_.empty(); }

Expected<bool> ReplacementFile::Commit(bool durable, bool replace_existing) {
  if (!pending_) return Error(ERROR_INVALID_FUNCTION);
  const HANDLE handle = Handle(file_.Native());
  if (!Flush()) return LastSystemError();
  if (!SetAttributes(handle, FILE_ATTRIBUTE_NORMAL)) return LastSystemError();
  // The free name first, as on POSIX; a file of that name is replaced only when that is asked.
  bool placed = disk_->Link(*folder_, file_, temporary_, name_);
  if (!placed && replace_existing && IsNameTaken(LastSystemError())) {
    placed = disk_->Rename(*folder_, file_, temporary_, name_);
  }
  if (!placed) {
    const SystemError error = LastSystemError();
    SetAttributes(handle, FILE_ATTRIBUTE_HIDDEN);
    return error;
  }
  pending_ = false;
  temporary_.clear();
  if (!disk_->Close(file_)) return LastSystemError();
  placed_ = true;
  if (durable && !disk_->SyncFolder(*folder_)) return LastSystemError();
  return true;
}

// Both renames go through the held handle, relative to the held folder: atomic, and they replace
// neither a folder nor a read-only file nor a file held open elsewhere.
bool Disk::Link(const Folder& folder, File& content, const std::string& /*temporary*/, const std::string& name) {
  return RenameRelative(Handle(content.Native()), Handle(folder.Native()), name, /*replace_existing=*/false);
}

bool Disk::Rename(const Folder& folder, File& content, const std::string& /*temporary*/, const std::string& name) {
  return RenameRelative(Handle(content.Native()), Handle(folder.Native()), name, /*replace_existing=*/true);
}

void ReplacementFile::Discard() {
  if (!pending_) return;
  pending_ = false;
  if (file_.IsOpen()) SetDisposition(Handle(file_.Native()), true);
  file_.Close();
}

// Windows: a temporary of a stopped run stays (not looked for).
bool RemoveLeftoverTemporary(const Folder& /*folder*/, const std::string& /*name*/) { return false; }

}  // namespace platform
