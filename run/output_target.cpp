#include "run/output_target.h"

#include <utility>

#include "engine/utils.h"

namespace {

std::string CannotCreateText(const std::string& path, const std::string& reason) {
  return "Cannot create file \"" + PrintableName(path) + "\". " + reason;
}

TRecordError CannotCreate(const std::string& path, const std::string& reason) {
  return {TRecordError::TKind::CannotCreate, CannotCreateText(path, reason)};
}

TRecordError NotWritten(const std::string& path, const std::string& reason,
                        TRecordError::TKind kind = TRecordError::TKind::NotWritten) {
  return {kind, "Error writing file \"" + PrintableName(path) + "\". " + reason};
}

}  // namespace

TOutputTarget::~TOutputTarget() {
  if (!committed_) RemovePlaceholder();
}

TRecordResult<TOutputTarget> TOutputTarget::Open(const std::string& path) {
  if (path.empty()) {
    return CannotCreate(path, platform::SystemError::NotFound().Reason());
  }
  auto target = platform::ResolveWriteTarget(path);
  if (!target) {
    return CannotCreate(path, target.Error().Reason());
  }

  if (!target->foreign_link.empty()) {
    return CannotCreate(path, "It leads through a link that belongs to another user: " +
                                   PrintableName(target->foreign_link) + ".");
  }

  TOutputTarget writer(path);
  switch (target->kind) {
    case platform::EntryKind::Directory:
      return CannotCreate(path, platform::SystemError::IsAFolder().Reason());
    case platform::EntryKind::Other: {
      // A disk or partition keeps its partition table and file system in its first bytes.
      if (target->block_device) {
        return CannotCreate(path, "It is a block device (a disk or a partition).");
      }
      auto device = platform::OpenInPlaceForWriting(*target);
      if (!device) {
        return CannotCreate(path, device.Error().Reason());
      }
      writer.in_place_ = std::move(*device);
      writer.identity_ = target->status.identity;
      return writer;
    }
    default:
      break;
  }

  if (target->folder) {
    writer.folder_ = std::move(target->folder);
    writer.name_ = target->name;
  } else {
    auto folder = platform::Folder::OpenParentOf(target->path, writer.name_);
    if (!folder) {
      return CannotCreate(path, folder.Error().Reason());
    }
    writer.folder_ = std::make_shared<platform::Folder>(std::move(*folder));
  }
  std::optional<platform::FileStatus> existing;
  if (target->kind == platform::EntryKind::File) {
    existing = target->status;
    if ((existing->permissions & 0222) == 0) {
      return TRecordError{TRecordError::TKind::ReadOnly, CannotCreateText(path, "The file is read-only.")};
    }
    if (!writer.folder_->MayWrite(writer.name_)) {
      return CannotCreate(path, platform::SystemError::AccessDenied().Reason());
    }
    // Replaced, it would keep its owner's permission bits, and its owner could write lines into
    // the finished record: only a file of the running user's or the administrator's is replaced.
    if (platform::IsOwnedByAnotherUser(*existing)) {
      return CannotCreate(path, "It belongs to another user (" + PrintableName(existing->owner) +
                                    "), who could change what it says; name a file of your own or a new one.");
    }
  } else {
    auto placeholder = writer.folder_->CreateNewFile(writer.name_);
    if (!placeholder) {
      return CannotCreate(path, placeholder.Error().Reason());
    }
    writer.created_placeholder_ = true;
    existing = placeholder->Status();
    if (!existing) {
      return CannotCreate(path, platform::LastSystemError().Reason());
    }
  }
  writer.identity_ = existing->identity;
  // A new file gets the bits a new file gets; an existing one keeps its own.
  auto replacement = platform::ReplacementFile::Create(*writer.folder_, writer.name_,
                                                       writer.created_placeholder_ ? nullptr : &*existing);
  if (!replacement) {
    return CannotCreate(path, replacement.Error().Reason());
  }
  writer.replacement_.emplace(std::move(*replacement));
  return writer;
}

platform::File& TOutputTarget::Output() { return replacement_ ? replacement_->Content() : in_place_; }

bool TOutputTarget::Write(std::string_view bytes) {
  if (failure_) return false;
  if (!Output().WriteAll(bytes.data(), bytes.size())) {
    failure_ = platform::LastSystemError();
    return false;
  }
  return true;
}

TRecordResult<> TOutputTarget::Commit() {
  if (!failure_) {
    if (!replacement_) {
      if (in_place_.Close()) {
        committed_ = true;
        return {};
      }
      failure_ = platform::LastSystemError();
    } else if (const auto now = folder_->StatusOf(name_); now && (now->permissions & 0222) == 0) {
      // Made read-only during the run: its owner wants it kept.
      replacement_->Discard();
      return NotWritten(path_, "The file is read-only.", TRecordError::TKind::ReadOnly);
    } else if (const auto placed = replacement_->Commit(/*durable=*/true)) {
      // Durable: the file it replaces is the user's earlier record, which a power cut right
      // after the rename must not take with it.
      committed_ = true;
      return {};
    } else {
      failure_ = placed.Error();
    }
  }
  if (replacement_) replacement_->Discard();
  return NotWritten(path_, failure_->Reason());
}

// Content that never came to be leaves no empty file of its name behind.
void TOutputTarget::RemovePlaceholder() {
  if (!created_placeholder_ || !folder_ || !identity_) return;
  platform::FileStatus status;
  auto placeholder = folder_->OpenForReading(name_, /*follow_link=*/false, status);
  if (placeholder && status.identity == *identity_ && status.size == 0) {
    folder_->DeleteIfUnchanged(name_, *placeholder, status);
  }
}
