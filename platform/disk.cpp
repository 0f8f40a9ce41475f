/*
 * Passes output steps on to the file, folder or replacement file that carries them out.
 * CreateReplacement also hands over *this, so the sync that ReplacementFile::Flush later asks for
 * comes back through the same object and reaches an override in a derived class.
 */
#include "platform/disk.h"

namespace platform {

Disk& Disk::Real() {
  static Disk real;
  return real;
}

std::optional<VolumeSpace> Disk::Space(const Folder& folder) { return folder.Space(); }

Expected<ReplacementFile> Disk::CreateReplacement(const Folder& folder, const std::string& name,
                                                  const FileStatus* model) {
  return ReplacementFile::Create(folder, name, model, *this);
}

bool Disk::Write(File& file, const void* buffer, std::size_t size) { return file.WriteAll(buffer, size); }

bool Disk::Sync(File& file) { return file.Sync(); }

bool Disk::Close(File& file) { return file.Close(); }

bool Disk::SyncFolder(const Folder& folder) { return folder.Sync(); }

bool Disk::DeleteIfUnchanged(const Folder& folder, const std::string& name, File& opened, const FileStatus& seen) {
  return folder.DeleteIfUnchanged(name, opened, seen);
}

}  // namespace platform
