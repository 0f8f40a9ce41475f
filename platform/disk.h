// The output side of the disk: every step that makes, fills, names or removes a file on the way
// from an encrypted file to its output, behind one interface.
//
// The class itself is the real disk, and the only one the programs use. A test derives from it
// to fail one step the way a real disk fails (no space, a write that takes less than asked, an
// I/O error on a flush, a link or a rename, a deletion that does not happen) and calls the real
// step for the rest, so the steps around a fault are the real ones. A step reports failure as
// the system calls do: false, with LastSystemError() telling why. The real disk keeps no state
// and may be used from several threads at once.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "platform/file_system.h"

namespace platform {

class Disk {
 public:
  // The real disk.
  static Disk& Real();
  virtual ~Disk() = default;

  // The space left on the folder's volume; std::nullopt when the system cannot tell.
  virtual std::optional<VolumeSpace> Space(const Folder& folder);
  // A new file that takes the place of `name` only when committed (ReplacementFile::Create);
  // its flush, close and naming go through this disk.
  virtual Expected<ReplacementFile> CreateReplacement(const Folder& folder, const std::string& name,
                                                      const FileStatus* model);
  // Every byte or false (File::WriteAll).
  virtual bool Write(File& file, const void* buffer, std::size_t size);
  // The file's contents and size reach stable storage.
  virtual bool Sync(File& file);
  // Closes the file; a delayed write error surfaces here.
  virtual bool Close(File& file);
  // Gives `content`, written in `folder` under the name `temporary` (empty while it has none),
  // the name `name` only while that name is free: taken, it fails as IsNameTaken tells.
  virtual bool Link(const Folder& folder, File& content, const std::string& temporary, const std::string& name);
  // Gives `content`, written in `folder` under the name `temporary` (empty while it has none), the
  // name `name`, replacing a file of that name in one step (never a folder).
  virtual bool Rename(const Folder& folder, File& content, const std::string& temporary, const std::string& name);
  // The folder's entry list reaches stable storage.
  virtual bool SyncFolder(const Folder& folder);
  // Folder::DeleteIfUnchanged.
  virtual bool DeleteIfUnchanged(const Folder& folder, const std::string& name, File& opened,
                                 const FileStatus& seen);
};

}  // namespace platform
