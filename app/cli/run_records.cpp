#include "app/cli/run_records.h"

#include <utility>

#include "engine/decrypter_class.h"
#include "engine/utils.h"
#include "platform/file_system.h"

namespace {

// A record of the run must never take the place of a file the run reads or restores.
std::optional<std::string> TargetProblem(const std::string& option, const std::string& path,
                                         const TCliOptions& options) {
  if (path.empty()) return option + " needs a file name";
  const auto target = platform::ResolveWriteTarget(path);
  const std::string resolved = target ? target->path : path;
  if (TDecrypterClass::FileMatchesCriteria(path) || TDecrypterClass::FileMatchesCriteria(resolved)) {
    return option + " must not name an encrypted file: " + PrintableName(path);
  }
  if (options.pair) {
    const auto identity = platform::IdentityOf(path);
    for (const std::string& file : *options.pair) {
      if (identity && identity == platform::IdentityOf(file)) {
        return option + " must not name a file of the pair: " + PrintableName(path);
      }
    }
  }
  return std::nullopt;
}

// The target of `option` opened with `create`.
template <typename TWriter, typename TCreate>
TStep<TWriter> OpenRecord(const std::string& option, const std::string& path, const TCliOptions& options,
                          TCreate create) {
  if (const auto problem = TargetProblem(option, path, options)) return UsageError(*problem);
  auto created = create(path);
  if (created) return std::move(*created);
  const TRecordError& error = created.Error();
  if (error.kind != TRecordError::TKind::ReadOnly) return UsageError(error.text);
  Report(error.text);
  return TExitCode{kExitNotAllDecrypted};
}

// Tells standard error why `saved` failed; the exit code that leaves.
int Saved(const TRecordResult<>& saved) {
  if (saved) return 0;
  Report(saved.Error().text);
  return kExitNotAllDecrypted;
}

}  // namespace

TStep<TRunRecords> OpenRecords(const TCliOptions& options) {
  TRunRecords records;
  if (options.log_file) {
    auto log_file = OpenRecord<TLogFileWriter>("--log", *options.log_file, options,
                                               [](const std::string& path) { return TLogFileWriter::Create(path); });
    if (!log_file) return log_file.Error();
    records.log_file.emplace(std::move(*log_file));
  }
  if (options.report_file) {
    auto report = OpenRecord<TReportWriter>("--report", *options.report_file, options, &TReportWriter::Create);
    if (!report) return report.Error();
    records.report.emplace(std::move(*report));
    if (records.log_file && records.log_file->Identity() == records.report->Identity()) {
      return UsageError("--report and --log must name different files");
    }
  }
  return records;
}

int CommitRecords(TRunRecords& records) {
  int exit_code = 0;
  if (records.log_file && Saved(records.log_file->Commit()) != 0) exit_code = kExitNotAllDecrypted;
  if (records.report && Saved(records.report->Commit()) != 0) exit_code = kExitNotAllDecrypted;
  return exit_code;
}
