#include "run/log_file.h"

#include <cerrno>
#include <utility>

#include "engine/utils.h"

namespace {

constexpr std::size_t kFlushThreshold = 64 * 1024;

std::string CannotCreate(const std::string& path, const std::string& reason) {
  return "Cannot create file \"" + PrintableName(path) + "\". " + reason;
}

}  // namespace

TLogFileWriter::TLogFileWriter(std::string path, platform::NarrowEncoder encoder)
    : path_(std::move(path)), encoder_(encoder) {}

TLogFileWriter::~TLogFileWriter() {
  if (!committed_) RemovePlaceholder();
}

std::optional<TLogFileWriter> TLogFileWriter::Create(const std::string& path, std::string& error,
                                                     const std::string& charset, TRefusal* refusal) {
  TRefusal ignored{};
  TRefusal& why = refusal != nullptr ? *refusal : ignored;
  why = TRefusal::CannotCreate;
  const std::string target_charset = charset.empty() ? platform::SystemNarrowCharset() : charset;
  auto encoder = platform::NarrowEncoder::ForCharset(target_charset);
  if (!encoder) encoder = platform::NarrowEncoder::ForCharset("UTF-8");
  if (path.empty()) {
    error = CannotCreate(path, platform::SystemError{ENOENT}.Reason());
    return std::nullopt;
  }
  auto target = platform::ResolveWriteTarget(path);
  if (!target) {
    error = CannotCreate(path, target.Error().Reason());
    return std::nullopt;
  }

  TLogFileWriter writer(path, *encoder);
  if (platform::IsUtf8Charset(target_charset)) writer.pending_ = "\xEF\xBB\xBF";
  switch (target->kind) {
    case platform::EntryKind::Directory:
      error = CannotCreate(path, platform::SystemError{EISDIR}.Reason());
      return std::nullopt;
    case platform::EntryKind::Other: {
      auto device = platform::OpenInPlaceForWriting(path);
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

  auto folder = platform::Folder::OpenParentOf(target->path, writer.name_);
  if (!folder) {
    error = CannotCreate(path, folder.Error().Reason());
    return std::nullopt;
  }
  writer.folder_ = std::make_unique<platform::Folder>(std::move(*folder));
  std::optional<platform::FileStatus> existing;
  if (target->kind == platform::EntryKind::File) {
    existing = target->status;
    if ((existing->permissions & 0222) == 0) {
      why = TRefusal::ReadOnly;
      error = CannotCreate(path, "The file is read-only.");
      return std::nullopt;
    }
    if (!writer.folder_->MayWrite(writer.name_)) {
      error = CannotCreate(path, platform::SystemError{EACCES}.Reason());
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
  // A new log gets the bits a new file gets; an existing one keeps its own.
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

platform::File& TLogFileWriter::Output() { return replacement_ ? replacement_->Content() : in_place_; }

bool TLogFileWriter::AppendLine(std::string_view line) {
  encoder_.Encode(line, pending_);
  pending_ += "\r\n";
  return pending_.size() < kFlushThreshold || Flush();
}

bool TLogFileWriter::Flush() {
  if (failure_) return false;
  errno = 0;
  if (!Output().WriteAll(pending_.data(), pending_.size())) {
    failure_ = platform::SystemError{errno != 0 ? errno : EIO};
    return false;
  }
  pending_.clear();
  return true;
}

bool TLogFileWriter::Commit(std::string& error) {
  if (Flush()) {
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

// A log that never came to be leaves no empty file of its name behind.
void TLogFileWriter::RemovePlaceholder() {
  if (!created_placeholder_ || !folder_ || !identity_) return;
  platform::FileStatus status;
  auto placeholder = folder_->OpenForReading(name_, /*follow_link=*/false, status);
  if (placeholder && status.identity == *identity_ && status.size == 0) {
    folder_->DeleteIfUnchanged(name_, *placeholder, *identity_, 0);
  }
}

bool SaveLogFile(const std::string& path, const std::vector<std::string>& lines, std::string& error,
                 const std::string& charset) {
  auto writer = TLogFileWriter::Create(path, error, charset);
  if (!writer) return false;
  for (const std::string& line : lines) writer->AppendLine(line);
  return writer->Commit(error);
}
