/*
 * Encodes log lines into a memory buffer and hands it to the output target in large blocks, so a
 * long log does not cost one write per line. A writer goes through Create, then AppendLine for
 * each line, then Commit, which flushes the rest and puts the file in place.
 */
#include "run/log_file.h"

#include <utility>

namespace {

constexpr std::size_t kFlushThreshold = 64 * 1024;

}  // namespace

TRecordResult<TLogFileWriter> TLogFileWriter::Create(const std::string& path, const std::string& charset) {
  const std::string target_charset = charset.empty() ? platform::SystemNarrowCharset() : charset;
  auto encoder = platform::NarrowEncoder::ForCharset(target_charset);
  if (!encoder) encoder = platform::NarrowEncoder::ForCharset("UTF-8");
  auto target = TOutputTarget::Open(path);
  if (!target) return target.Error();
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
  // Emptied after a failed write too: the target refuses every later write anyway.
  pending_.clear();
  return written;
}

TRecordResult<> TLogFileWriter::Commit() {
  // The result can be dropped, because the target remembers a failed write and its Commit returns
  // that error.
  Flush();
  return target_.Commit();
}

TRecordResult<> SaveLogFile(const std::string& path, const std::vector<std::string>& lines,
                            const std::string& charset) {
  auto writer = TLogFileWriter::Create(path, charset);
  if (!writer) return writer.Error();
  for (const std::string& line : lines) writer->AppendLine(line);
  return writer->Commit();
}
