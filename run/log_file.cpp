#include "run/log_file.h"

#include <cerrno>
#include <cstring>
#include <utility>

namespace {

constexpr std::size_t kFlushThreshold = 64 * 1024;

std::string Reason(int error_number) { return std::strerror(error_number); }

}  // namespace

TLogFileWriter::TLogFileWriter(std::string path, platform::ReplacementFile file, platform::NarrowEncoder encoder)
    : path_(std::move(path)), file_(std::move(file)), encoder_(std::move(encoder)) {}

std::optional<TLogFileWriter> TLogFileWriter::Create(const std::string& path, std::string& error,
                                                     const std::string& charset) {
  std::string target_charset = charset.empty() ? platform::SystemNarrowCharset() : charset;
  auto encoder = platform::NarrowEncoder::ForCharset(target_charset);
  if (!encoder) {
    // No converter for the locale's set: UTF-8 keeps every character.
    target_charset = "UTF-8";
    encoder = platform::NarrowEncoder::ForCharset(target_charset);
  }
  if (platform::DirectoryExists(path)) {
    error = "Cannot create file \"" + path + "\". " + Reason(EISDIR);
    return std::nullopt;
  }
  errno = 0;
  auto file = platform::ReplacementFile::Create(path, nullptr);
  if (!file || !encoder) {
    error = "Cannot create file \"" + path + "\". " + Reason(errno != 0 ? errno : EINVAL);
    return std::nullopt;
  }
  TLogFileWriter writer(path, std::move(*file), std::move(*encoder));
  if (platform::IsUtf8Charset(target_charset)) writer.pending_ = "\xEF\xBB\xBF";
  return writer;
}

bool TLogFileWriter::AppendLine(std::string_view line) {
  encoder_.Encode(line, pending_);
  pending_ += "\r\n";
  return pending_.size() < kFlushThreshold || Flush();
}

bool TLogFileWriter::Flush() {
  if (failed_) return false;
  errno = 0;
  if (!file_.Content().WriteAll(pending_.data(), pending_.size())) {
    failed_ = true;
    error_number_ = errno != 0 ? errno : EIO;
    return false;
  }
  pending_.clear();
  return true;
}

bool TLogFileWriter::Commit(std::string& error) {
  if (Flush()) {
    errno = 0;
    if (file_.Commit(/*durable=*/false)) return true;
    error_number_ = errno != 0 ? errno : EIO;
  }
  file_.Discard();
  error = "Error writing file \"" + path_ + "\". " + Reason(error_number_);
  return false;
}

bool SaveLogFile(const std::string& path, const std::vector<std::string>& lines, std::string& error,
                 const std::string& charset) {
  auto writer = TLogFileWriter::Create(path, error, charset);
  if (!writer) return false;
  for (const std::string& line : lines) writer->AppendLine(line);
  return writer->Commit(error);
}
