#include "run/output_target.h"

#include <utility>

#include "engine/utils.h"

namespace {

std::string CannotCreate(const std::string& path, const std::string& reason) {
  return "Cannot create file \"" + PrintableName(path) + "\". " + reason;
}

}  // namespace

TOutputTarget::~TOutputTarget() {
  if (!committed_) RemovePlaceholder();
}

std::optional<TOutputTarget> TOutputTarget::Open(const std::string& path, std::string& error, TRefusal* refusal) {
  TRefusal ignored{};
  TRefusal& why = refusal != nullptr ? *refusal : ignored;
  why = TRefusal::CannotCreate;
  if (path.empty()) {
    error = CannotCreate(path, platform::SystemError::NotFound().Reason());
    return std::nullopt;
  }
  auto target = platform::ResolveWriteTarget(path);
  if (!target) {
    error = CannotCreate(path, target.Error().Reason());
    return std::nullopt;
  }

  if (!target->foreign_link.empty()) {
    error = CannotCreate(path, "It leads through a link that belongs to another user: " +
                                   PrintableName(target->foreign_link) + ".");
    return std::nullopt;
  }

  TOutputTarget writer(path);
  switch (target->kind) {
    case platform::EntryKind::Directory:
      error = CannotCreate(path, platform::SystemError::IsAFolder().Reason());
      return std::nullopt;
    case platform::EntryKind::Other: {
      // A disk or partition keeps its partition table and file system in its first bytes.
      if (target->block_device) {
        error = CannotCreate(path, "It is a block device (a disk or a partition).");
        return std::nullopt;
      }
      auto device = platform::OpenInPlaceForWriting(*target);
      if (!device) {
        error = CannotCreate(path, device.Error().Reason());
        return std::nullopt;
      }
      writer.in_place_ = std::move(*device);
      writer.identity_ = target->status.identity;
      why = TRefusal::None;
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
      error = CannotCreate(path, folder.Error().Reason());
      return std::nullopt;
    }
    writer.folder_ = std::make_shared<platform::Folder>(std::move(*folder));
  }
  std::optional<platform::FileStatus> existing;
  if (target->kind == platform::EntryKind::File) {
    existing = target->status;
    if ((existing->permissions & 0222) == 0) {
      why = TRefusal::ReadOnly;
      error = CannotCreate(path, "The file is read-only.");
      return std::nullopt;
    }
    if (!writer.folder_->MayWrite(writer.name_)) {
      error = CannotCreate(path, platform::SystemError::AccessDenied().Reason());
      return std::nullopt;
    }
  } else {
    auto placeholder = writer.folder_->CreateNewFile(writer.name_);
    if (!placeholder) {
      error = CannotCreate(path, placeholder.Error().Reason());
      return std::nullopt;
    }
    writer.created_placeholder_ = true;
    existing = placeholder->Status();
    if (!existing) {
      error = CannotCreate(path, platform::LastSystemError().Reason());
      return std::nullopt;
    }
  }
  writer.identity_ = existing->identity;
  // A new file gets the bits a new file gets; an existing one keeps its own.
  auto replacement = platform::ReplacementFile::Create(*writer.folder_, writer.name_,
                                                       writer.created_placeholder_ ? nullptr : &*existing);
  if (!replacement) {
    error = CannotCreate(path, replacement.Error().Reason());
    return std::nullopt;
  }
  writer.replacement_.emplace(std::move(*replacement));
  why = TRefusal::None;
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

bool TOutputTarget::Commit(std::string& error) {
  if (!failure_) {
    if (!replacement_) {
      if (in_place_.Close()) {
        committed_ = true;
        return true;
      }
      failure_ = platform::LastSystemError();
    } else if (const auto now = folder_->StatusOf(name_); now && (now->permissions & 0222) == 0) {
      // Made read-only during the run: its owner wants it kept.
      error = "Error writing file \"" + PrintableName(path_) + "\". The file is read-only.";
      replacement_->Discard();
      return false;
    } else if (const auto placed = replacement_->Commit(/*durable=*/false)) {
      committed_ = true;
      return true;
    } else {
      failure_ = placed.Error();
    }
  }
  if (replacement_) replacement_->Discard();
  error = "Error writing file \"" + PrintableName(path_) + "\". " + failure_->Reason();
  return false;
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
