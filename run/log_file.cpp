#include "run/log_file.h"

#include <utility>

namespace {

constexpr std::size_t kFlushThreshold = 64 * 1024;

}  // namespace

std::optional<TLogFileWriter> TLogFileWriter::Create(const std::string& path, std::string& error,
                                                     const std::string& charset, TRefusal* refusal) {
  const std::string target_charset = charset.empty() ? platform::SystemNarrowCharset() : charset;
  auto encoder = platform::NarrowEncoder::ForCharset(target_charset);
  if (!encoder) encoder = platform::NarrowEncoder::ForCharset("UTF-8");
  auto target = TOutputTarget::Open(path, error, refusal);
  if (!target) return std::nullopt;
  TLogFileWriter writer(std::move(*target), *encoder);
  if (platform::IsUtf8Charset(target_charset)) writer.pending_ = "\xEF\xBB\xBF";
  return writer;
}

bool TLogFileWriter::AppendLine(std::string_view line) {
  encoder_.Encode(line, pending_);
  pending_ += "\r\n";
  return pending_.size() < kFlushThreshold || Flush();
}

bool TLogFileWriter::Flush() {
  const bool written = target_.Write(pending_);
  pending_.clear();
  return written;
}

bool TLogFileWriter::Commit(std::string& error) {
  Flush();
  return target_.Commit(error);
}

bool SaveLogFile(const std::string& path, const std::vector<std::string>& lines, std::string& error,
                 const std::string& charset) {
  auto writer = TLogFileWriter::Create(path, error, charset);
  if (!writer) return false;
  for (const std::string& line : lines) writer->AppendLine(line);
  return writer->Commit(error);
}
