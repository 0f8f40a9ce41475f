// quorvale-decrypt: the command-line front end. Standard output carries the results log, one
// log line per output line (with --dry-run: the encrypted files that would be decrypted); key
// messages, evidence, mismatches, progress and the summary go to standard error.
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/cli/cli_options.h"
#include "app/cli/log_output.h"
#include "app/cli/progress_line.h"
#include "app/cli/report_file.h"
#include "app/cli/run_counts.h"
#include "engine/decrypter_class.h"
#include "engine/decrypter_texts.h"
#include "engine/key_derivation.h"
#include "engine/key_search.h"
#include "engine/user_notice.h"
#include "engine/utils.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/program.h"
#include "run/decryption_run.h"
#include "run/key_sampling.h"
#include "run/log_file.h"

namespace {

constexpr int kExitNoKey = 1;
constexpr int kExitUsage = 2;
constexpr int kExitNotAllDecrypted = 3;
constexpr int kExitAborted = 130;

TAbortRequest g_abort;

void OnStopRequest() { g_abort.Set(); }

// The version is the one this program file carries (on Windows its version resource).
std::string VersionLine() {
  const std::optional<platform::FileVersion> version = platform::OwnProgramVersion();
  return "Tervane Decrypter for " + TDecrypterClass::GetMalwareName() + " " +
         (version ? VersionText(*version) : std::string("(version unknown)")) + "\n";
}

class TConsoleNotice final : public TUserNotice {
 public:
  void ShowKeyFound(const std::string& key_text, const std::string& /*message*/) override {
    std::cerr << "Encryption key: " << key_text << '\n';
  }
  void ShowNoKeyFound(const std::string& message) override { std::cerr << message << '\n'; }
  [[noreturn]] void EndProcess(int exit_code) override { std::exit(exit_code); }
};

void Report(const std::string& text) { std::cerr << "quorvale-decrypt: " << text << '\n'; }

int UsageError(const std::string& reason) {
  std::cerr << "quorvale-decrypt: " << reason << "\nTry 'quorvale-decrypt --help' for more information.\n";
  return kExitUsage;
}

// A record of the run (--log, --report) must never take the place of a file the run reads or
// restores.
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

// Opens the target of --log or --report with `create`; on failure the exit code: a usage error,
// or 3 for a read-only file, which is kept.
template <typename TWriter, typename TCreate>
std::optional<int> OpenRecord(const std::string& option, const std::string& path, const TCliOptions& options,
                              std::optional<TWriter>& writer, TCreate create) {
  if (const auto problem = TargetProblem(option, path, options)) return UsageError(*problem);
  std::string error;
  TOutputTarget::TRefusal refusal{};
  auto created = create(path, error, &refusal);
  if (!created) {
    if (refusal != TOutputTarget::TRefusal::ReadOnly) return UsageError(error);
    Report(error);
    return kExitNotAllDecrypted;
  }
  writer.emplace(std::move(*created));
  return std::nullopt;
}

// "owner 1000, 3 files in /a, /b": a group of files behind one key, for standard error.
std::string GroupText(const TKeySearch::TGroup& group) {
  std::string owners;
  for (const std::string& owner : group.owners) owners.append(owners.empty() ? "" : ", ").append(owner.empty() ? "unknown" : owner);
  std::string folders;
  for (const std::string& folder : group.folders) folders.append(folders.empty() ? "" : ", ").append(PrintableName(folder));
  std::string text = "key " + KeyText(group.key);
  text.append(": ").append(std::to_string(group.files)).append(" files of owner ").append(owners);
  return text.append(" in ").append(folders.empty() ? std::string("?") : folders);
}

// The key from the encrypted files themselves, with what supports it, or the exit code. The files
// that contradict it are left in `keep`.
std::optional<int> FindKey(const std::vector<std::string>& objects, TConsoleNotice& notice, TDecryptionKey& key,
                           std::vector<std::string>& keep) {
  const TKeySampling sampling = SampleForKey(objects, g_abort);
  if (sampling.aborted) return kExitAborted;
  const TKeySearch::TDecision& decision = sampling.decision;
  if (!decision.evidence && decision.competing.size() == 2) {
    Report(std::string("no key could be confirmed: two keys are each supported by a group of the encrypted files") +
           (decision.competing_owners ? ", and the groups belong to different owners" : ""));
    for (const TKeySearch::TGroup& group : decision.competing) std::cerr << "  " << GroupText(group) << '\n';
    Report("choose one with --key KEY, or give an encrypted file and its original with --pair");
    return kExitNoKey;
  }
  if (!decision.evidence) {
    const std::string others = TypesThatWouldSettleIt(sampling.types_read);
    std::string text = "no key could be confirmed from the " + std::to_string(sampling.files_read) +
                       " encrypted files read: together they do not test every key byte; ";
    if (!others.empty()) text.append("an encrypted ").append(others).append(" file, or ");
    text.append("an encrypted file and its original (--pair) would settle it");
    Report(text);
    return kExitNoKey;
  }
  const TKeySearch::TEvidence& evidence = *decision.evidence;
  key = evidence.key;
  notice.ShowKeyFound(KeyText(key), {});
  std::string per_type;
  for (const auto& [type, count] : evidence.supporting_per_type) {
    per_type += (per_type.empty() ? "" : ", ") + std::to_string(count) + " " + type;
  }
  std::cerr << "Key evidence: " << evidence.supporting << " of " << sampling.files_read << " encrypted files read agree ("
            << per_type << "); " << evidence.contradicting.size() << " contradict it\n";
  for (std::size_t i = 0; i < evidence.contradicting.size() && i < kNamedFilesCap; ++i) {
    std::cerr << "  contradicts the key: " << PrintableName(evidence.contradicting[i]) << '\n';
  }
  if (evidence.contradicting.size() > kNamedFilesCap) {
    std::cerr << "  and " << evidence.contradicting.size() - kNamedFilesCap << " more\n";
  }
  if (!evidence.contradicting.empty()) {
    std::cerr << "The files that contradict the key are kept encrypted, even with --delete-encrypted\n";
  }
  keep = evidence.contradicting;
  return std::nullopt;
}

// Why a file was refused before its output was started, for standard error; empty for none.
std::string RefusalText(TRefusal refusal, const std::string& output) {
  switch (refusal) {
    case TRefusal::OutputIsEncryptedName:
      return "output cannot be created: " + PrintableName(output) + " exists and is itself an encrypted file";
    case TRefusal::OutputOwnedByOther:
      return "output cannot be created: " + PrintableName(output) + " belongs to another owner than the encrypted file";
    case TRefusal::HasHoles:
      return "the file has holes, so this family did not write it (it writes every byte)";
    case TRefusal::NoSpace:
      return "the free space on its volume, less a reserve, cannot hold its output";
    case TRefusal::None:
    case TRefusal::OutputNotReplaceable:
    case TRefusal::MismatchKeptExisting: break;
  }
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  std::ios::sync_with_stdio(false);
  platform::IgnoreBrokenPipe();
  const std::vector<std::string> arguments = platform::ProgramArguments(argc, argv);
  std::string error;
  const auto options = ParseCliOptions(arguments, error);
  if (!options) return UsageError(error);
  if (options->help || options->version) {
    std::cout << (options->help ? CliUsage() : VersionLine());
    std::cout.flush();
    return std::cout ? 0 : kExitNotAllDecrypted;
  }

  std::optional<TLogFileWriter> log_file;
  if (options->log_file) {
    const auto failed = OpenRecord(
        "--log", *options->log_file, *options, log_file,
        [](const std::string& path, std::string& why, TOutputTarget::TRefusal* refusal) {
          return TLogFileWriter::Create(path, why, {}, refusal);
        });
    if (failed) return *failed;
  }
  std::optional<TReportWriter> report;
  if (options->report_file) {
    const auto failed = OpenRecord("--report", *options->report_file, *options, report, &TReportWriter::Create);
    if (failed) return *failed;
    if (log_file && log_file->Identity() == report->Identity()) {
      return UsageError("--report and --log must name different files");
    }
  }

  TProgressLine progress(platform::IsTerminal(platform::StandardStream::Error));
  const bool output_on_terminal = platform::IsTerminal(platform::StandardStream::Output);
  const bool clear_progress_before_lines = progress.IsShown() && output_on_terminal;
  bool output_failed = false;
  TLogOutput output(output_on_terminal, [&](const std::string& reason) {
    // The log is the result: without it the run must not go on as if nothing had happened.
    progress.Clear();
    Report("cannot write the results log to standard output: " + reason + "; stopping");
    output_failed = true;
    g_abort.Set();
  });
  TLogFunction log = [&](const std::string& line) {
    if (clear_progress_before_lines) progress.Clear();
    output.AddLine(line);
    if (log_file) log_file->AppendLine(line);
  };

  TRunCounts counts;
  std::vector<std::string> objects;
  for (const std::string& path : options->paths) {
    if (platform::FileExists(path) && !TDecrypterClass::FileMatchesCriteria(path)) {
      Report("skipped, not a .zonk file: " + PrintableName(path));
      ++counts.skipped;
    } else if (!platform::FileExists(path) && !platform::DirectoryExists(path)) {
      Report("skipped, no such file or folder: " + PrintableName(path));
      ++counts.skipped;
      ++counts.missing;
    } else {
      objects.push_back(path);
    }
  }

  platform::RaiseOpenFileLimit();
  platform::InstallStopHandler(OnStopRequest);
  TConsoleNotice notice;
  TDecryptionKey key{};
  TKeyOrigin origin = TKeyOrigin::Pair;
  std::vector<std::string> keep_encrypted;
  if (options->pair) {
    const auto derived = DeriveKeyFromPair((*options->pair)[0], (*options->pair)[1]);
    if (!derived) {
      // Returning (not exiting) lets the records made at the start remove what they created.
      notice.ShowNoKeyFound(std::string(texts::kNoKeyMessage));
      return kExitNoKey;
    }
    key = *derived;
    notice.ShowKeyFound(KeyText(key), {});
  } else if (options->key_text) {
    origin = TKeyOrigin::GivenKey;
    key = *ParseKeyText(*options->key_text);
    notice.ShowKeyFound(KeyText(key), {});
  } else {
    origin = TKeyOrigin::FoundKey;
    if (const auto failed = FindKey(objects, notice, key, keep_encrypted)) return *failed;
  }
  auto decrypter = std::make_unique<TDecrypterClass>(log, key, origin);
  decrypter->KeepEncrypted(keep_encrypted);
  decrypter->GetPossibleOptions()[0]->SetEnabledStatus(!options->delete_encrypted);
  decrypter->SetReplaceExistingOutputs(!options->no_overwrite);
  if (log_file && log_file->Identity()) decrypter->HoldFile(*log_file->Identity());
  if (report && report->Identity()) decrypter->HoldFile(*report->Identity());

  const bool deletion_needs_proof = options->delete_encrypted && !decrypter->KeyIsProven();
  bool told_deletion_stopped = false;
  TRunHooks hooks;
  hooks.FileProcessed = [&](const std::string& file, const TFileResult& result) {
    counts.Add(result);
    if (report) report->Add(file, result);
    if (result.outcome == TFileOutcome::OutputExists) {
      progress.Clear();
      Report("skipped, output exists: " + PrintableName(OutputNameFor(file)));
    } else if (result.verdict == TRestoredVerdict::Mismatch) {
      progress.Clear();
      Report("check failed: " + PrintableName(file) + " does not decrypt to a " + result.signature + " file (" +
             (result.check_reason.empty() ? std::string() : result.check_reason + "; ") +
             "a wrong key, or not encrypted by this family); the encrypted file is kept" +
             (result.refusal == TRefusal::MismatchKeptExisting ? ", and so is the existing " +
                                                                       PrintableName(OutputNameFor(file))
                                                                 : std::string()));
      if (deletion_needs_proof && !told_deletion_stopped) {
        told_deletion_stopped = true;
        Report("a mismatch with a key that no pair proved: no more encrypted files are deleted in this run");
      }
    } else if (const std::string why = RefusalText(result.refusal, OutputNameFor(file)); !why.empty()) {
      progress.Clear();
      Report("not decrypted: " + PrintableName(file) + ": " + why);
    }
    progress.FileDone(result.bytes);
  };
  hooks.FolderNotWalked = [&](const std::string& folder, const std::string& reason) {
    progress.Clear();
    Report("folder not walked: " + PrintableName(folder) + ": " + reason);
    ++counts.not_walked;
  };
  if (progress.IsShown()) {
    hooks.FolderEntered = [&](const std::string& folder) { progress.FolderEntered(folder); };
  }

  if (options->dry_run) {
    // The same walk with a handler that only looks: nothing is opened, nothing written.
    std::uint64_t would_decrypt = 0;
    TDecryptionRun listing(
        [&](const TFoundFile& file) -> TFileResult {
          const std::string output_name = OutputNameFor(file.name);
          if (options->no_overwrite && file.folder.KindOf(output_name) != platform::EntryKind::Missing) {
            TFileResult left;
            left.outcome = TFileOutcome::OutputExists;
            return left;
          }
          ++would_decrypt;
          log(PrintableName(file.path));
          return {};
        },
        g_abort, hooks);
    listing.DecryptObjects(objects);
    progress.Clear();
    output.Flush();
    std::cerr << "Dry run: " << would_decrypt << " encrypted files would be decrypted, " << counts.skipped
              << " skipped; nothing was written\n";
    if (output_failed) return kExitNotAllDecrypted;
    return g_abort.IsSet() ? kExitAborted : 0;
  }

  hooks.FinishLog = log;
  TDecryptionRun run(*decrypter, g_abort, hooks);
  run.SetJobs(options->jobs.value_or(TDecryptionRun::kJobsPerVolume));
  run.DecryptObjects(objects);
  progress.Clear();
  output.Flush();

  int exit_code = 0;
  if (log_file && !log_file->Commit(error)) {
    Report(error);
    exit_code = kExitNotAllDecrypted;
  }
  if (report && !report->Commit(error)) {
    Report(error);
    exit_code = kExitNotAllDecrypted;
  }
  std::cerr << counts.SummaryLine() << '\n';
  if (counts.kept_for_proof > 0) {
    std::cerr << counts.kept_for_proof
              << " encrypted files kept although deletion was asked for: the key was not proven by a pair and"
                 " their outputs were not verified\n";
  }
  if (output_failed) return kExitNotAllDecrypted;
  if (g_abort.IsSet()) return kExitAborted;
  if (!counts.AllDone()) return kExitNotAllDecrypted;
  return exit_code;
}
