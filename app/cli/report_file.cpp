#include "app/cli/report_file.h"

#include <utility>

#include "app/cli/json_text.h"

namespace {

constexpr std::size_t kFlushThreshold = 64 * 1024;

const char* OutcomeName(TFileOutcome outcome) {
  switch (outcome) {
    case TFileOutcome::NotOpened: return "not-opened";
    case TFileOutcome::OutputNotCreated: return "output-not-created";
    case TFileOutcome::Failed: return "failed";
    case TFileOutcome::Decrypted: return "decrypted";
    case TFileOutcome::DecryptedAndDeleted: return "decrypted-and-deleted";
    case TFileOutcome::NotEncrypted: return "not-encrypted";
    case TFileOutcome::OutputExists: return "output-exists";
    case TFileOutcome::AlreadyRestored: return "already-restored";
  }
  return "unknown";
}

const char* VerdictName(TRestoredVerdict verdict) {
  switch (verdict) {
    case TRestoredVerdict::Verified: return "verified";
    case TRestoredVerdict::PartlyChecked: return "partly-checked";
    case TRestoredVerdict::Mismatch: return "mismatch";
    case TRestoredVerdict::Unchecked: return "unchecked";
    case TRestoredVerdict::TooShort: return "too-short";
  }
  return "unknown";
}

}  // namespace

// Built by appending: GCC 12 at -O3 warns falsely (-Wrestrict) about "literal" + std::string.
std::string ReportLine(const std::string& encrypted_path, const TFileResult& result, bool key_unproven) {
  const bool completed = result.outcome == TFileOutcome::Decrypted ||
                         result.outcome == TFileOutcome::DecryptedAndDeleted ||
                         result.outcome == TFileOutcome::AlreadyRestored;
  std::string line = "{\"encrypted\":";
  line.append(JsonString(encrypted_path));
  line.append(",\"output\":").append(JsonString(OutputNameFor(encrypted_path)));
  line.append(",\"outcome\":\"").append(OutcomeName(result.outcome)).append("\"");
  line.append(",\"bytes\":").append(std::to_string(result.bytes));
  line.append(",\"check\":");
  if (completed) {
    line.append("\"").append(VerdictName(result.verdict)).append("\"");
  } else {
    line.append("null");
  }
  line.append(",\"signature\":");
  line.append(completed && !result.signature.empty() ? JsonString(result.signature) : std::string("null"));
  if (completed && !result.content_type.empty()) line.append(",\"content\":").append(JsonString(result.content_type));
  if (key_unproven) line.append(",\"key\":\"unproven\"");
  line.append("}");
  return line;
}

TRecordResult<TReportWriter> TReportWriter::Create(const std::string& path) {
  auto target = TOutputTarget::Open(path);
  if (!target) return target.Error();
  return TReportWriter(std::move(*target));
}

void TReportWriter::Add(const std::string& encrypted_path, const TFileResult& result) {
  pending_ += ReportLine(encrypted_path, result, key_unproven_);
  pending_ += '\n';
  if (pending_.size() >= kFlushThreshold) {
    target_.Write(pending_);  // a failure is kept and reported by Commit
    pending_.clear();
  }
}

TRecordResult<> TReportWriter::Commit() {
  target_.Write(pending_);
  pending_.clear();
  return target_.Commit();
}
