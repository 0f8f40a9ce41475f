// quorvale-decrypt: the command-line front end. Standard output carries the results log, one
// log line per output line (with --dry-run: the encrypted files that would be decrypted); key
// messages, evidence, mismatches, progress and the summary go to standard error.
//
// The program is a row of steps, each returning its value or the exit code to end with: parse
// the options, open the records (--log, --report), sort the paths, choose the key, then either
// list what a run would decrypt or run, put the records in place, sum up and choose the exit
// code.
#include <atomic>
#include <clocale>
#include <cstdint>
#include <exception>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/cli/cli_options.h"
#include "app/cli/cli_step.h"
#include "app/cli/file_notices.h"
#include "app/cli/key_step.h"
#include "app/cli/run_console.h"
#include "run/run_counts.h"
#include "app/cli/run_records.h"
#include "app/cli/run_watcher.h"
#include "engine/decrypter_class.h"
#include "engine/utils.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/program.h"
#include "run/decryption_run.h"
#include "run/dry_run.h"
#include "run/file_pool.h"
#include "run/run_progress.h"

namespace {

TAbortRequest g_abort;
// How many times a stop was asked for: the progress display tells the user what each one waits for.
std::atomic<unsigned> g_stop_requests{0};
static_assert(std::atomic<unsigned>::is_always_lock_free, "raised in a signal handler");

void OnStopRequest() {
  g_abort.Set();
  g_stop_requests.fetch_add(1);
}

// The version is the one this program file carries (on Windows its version resource).
std::string VersionLine() {
  const std::optional<platform::FileVersion> version = platform::OwnProgramVersion();
  return "Tervane Decrypter for " + TDecrypterClass::GetMalwareName() + " " +
         (version ? VersionText(*version) : std::string("(version unknown)")) + "\n";
}

// --help or --version: the text on standard output.
int PrintInformation(const TCliOptions& options) {
  std::cout << (options.help ? CliUsage() : VersionLine());
  std::cout.flush();
  return std::cout ? 0 : kExitNotAllDecrypted;
}

// The paths given, sorted: the files and folders to walk, and how many were skipped (standard
// error says why), of which how many name nothing.
struct TTargets {
  std::vector<std::string> objects;
  std::uint64_t skipped = 0;
  std::uint64_t missing = 0;
};

TTargets SortPaths(const std::vector<std::string>& paths) {
  TTargets targets;
  for (const std::string& path : paths) {
    if (platform::FileExists(path) && !TDecrypterClass::FileMatchesCriteria(path)) {
      Report("skipped, not a .zonk file: " + PrintableName(path));
      ++targets.skipped;
    } else if (!platform::FileExists(path) && !platform::DirectoryExists(path)) {
      Report("skipped, no such file or folder: " + PrintableName(path));
      ++targets.skipped;
      ++targets.missing;
    } else {
      targets.objects.push_back(path);
    }
  }
  return targets;
}

// The decrypter of the run, set as the options say; it holds the records, which no output of
// the run may replace.
std::unique_ptr<TDecrypterClass> MakeDecrypter(const TCliOptions& options, const TChosenKey& chosen,
                                               const TRunRecords& records, const TLogFunction& log) {
  auto decrypter = std::make_unique<TDecrypterClass>(log, chosen.key, chosen.origin);
  decrypter->KeepEncrypted(chosen.keep_encrypted);
  // On a key no check proves, every encrypted file is kept: its output may be wrong.
  decrypter->GetKeepEncryptedFiles().SetEnabledStatus(!options.delete_encrypted || chosen.IsUnproven());
  decrypter->SetReplaceExistingOutputs(!options.no_overwrite);
  if (records.log_file && records.log_file->Identity()) decrypter->HoldFile(*records.log_file->Identity());
  if (records.report && records.report->Identity()) decrypter->HoldFile(*records.report->Identity());
  return decrypter;
}

// --dry-run: the walk of a run that lists what it would decrypt; the exit code.
int ListWouldDecrypt(const TCliOptions* options, const std::vector<std::string>& objects, const TLogFunction& log,
                     const TRunHooks& hooks, TProgressLine& progress, TLogOutput& output, const TRunCounts& counts,
                     const bool& output_failed) {
  // The same walk, only looking: nothing is opened, nothing written.
  const std::uint64_t would_decrypt = DryRun(objects, options->no_overwrite, g_abort, hooks,
                                             [&](const std::string& path) { log(PrintableName(path)); });
  progress.Unfollow();
  output.Flush();
  std::cerr << "Dry run: " << would_decrypt << " encrypted files would be decrypted, " << counts.skipped
            << " skipped; nothing was written\n";
  if (output_failed) return kExitNotAllDecrypted;
  return g_abort.IsSet() ? kExitAborted : 0;
}

// The run itself, which logs "Finished!" at its end, with its progress followed beside it.
void Decrypt(TDecrypterClass& decrypter, const TCliOptions& options, TRunHooks hooks, TRunConsole& console,
             TRunWatcher& watcher, const std::vector<std::string>& objects) {
  TRunProgress progress(objects, g_abort, /*count_totals=*/console.progress.IsShown());
  decrypter.CountWorkIn(&progress.Work());
  watcher.SetRunProgress(&progress);
  console.progress.Follow(progress, g_stop_requests);
  hooks.FinishLog = console.log;
  TDecryptionRun run(decrypter, g_abort, hooks);
  run.SetJobs(options.jobs.value_or(TDecryptionRun::kJobsPerVolume));
  run.DecryptObjects(objects);
  if (!g_abort.IsSet()) progress.AwaitTotal();
  console.progress.Unfollow();
  watcher.SetRunProgress(nullptr);
  decrypter.CountWorkIn(nullptr);
  console.output.Flush();
}

// The summary on standard error.
void PrintSummary(const TRunCounts& counts, const TFileNotices& notices) {
  for (const std::string& line : notices.NotNamedLines()) Report(line);
  // An aborted run's counts are those of the files handled before the stop.
  std::cerr << counts.SummaryLine() << (g_abort.IsSet() ? ", aborted" : "") << '\n';
  if (const std::string kept = counts.KeptForProofLine(); !kept.empty()) std::cerr << kept << '\n';
}

// The exit code of a run: the results log not written, an abort, and a file or folder not done
// each come before a record that was not saved.
int ExitCode(const TRunConsole& console, const TRunCounts& counts, int records_exit_code) {
  if (console.output_failed) return kExitNotAllDecrypted;
  if (g_abort.IsSet()) return kExitAborted;
  if (!counts.AllDone()) return kExitNotAllDecrypted;
  return records_exit_code;
}

// The steps in their order; one that cannot go on ends the program with its exit code.
int Execute(const std::vector<std::string>& arguments) {
  const auto options = ParseCliOptions(arguments);
  if (!options) return UsageError(options.Error().reason).code;
  if (options->help || options->version) return PrintInformation(*options);
  auto records = OpenRecords(*options);
  if (!records) return records.Error().code;
  TRunConsole console(records->log_file ? &*records->log_file : nullptr, g_abort, options->quiet, options->progress);
  TFileNotices notices(console.progress, options->verbose);
  const TTargets targets = SortPaths(options->paths);
  TRunCounts counts;
  counts.skipped = targets.skipped;
  counts.missing = targets.missing;

  platform::RaiseOpenFileLimit();
  platform::InstallStopHandler(OnStopRequest);
  const auto chosen = ChooseKey(*options, targets.objects, g_abort);
  if (!chosen) return chosen.Error().code;
  if (chosen->IsUnproven()) {
    if (records->report) records->report->MarkKeyUnproven();
    if (options->delete_encrypted && !options->dry_run)
      Report("--delete-encrypted is not followed: the key is unproven, so every encrypted file is kept");
  }
  const auto decrypter = MakeDecrypter(*options, *chosen, *records, console.log);
  TRunWatcher watcher(counts, console.progress, notices, records->report ? &*records->report : nullptr,
                      options->delete_encrypted && !chosen->IsUnproven() && !decrypter->KeyIsProven());
  const TRunHooks hooks = watcher.Hooks();
  if (options->dry_run) {
    return ListWouldDecrypt(&*options, targets.objects, console.log, hooks, console.progress, console.output, counts,
                  console.output_failed);
  }

  Decrypt(*decrypter, *options, hooks, console, watcher, targets.objects);
  const int records_exit_code = CommitRecords(*records);
  PrintSummary(counts, notices);
  return ExitCode(console, counts, records_exit_code);
}

}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  std::ios::sync_with_stdio(false);
  platform::IgnoreBrokenPipe();
  try {
    return Execute(platform::ProgramArguments(argc, argv));
  } catch (const std::exception& failure) {
    Report(std::string("stopped by an unexpected error: ") + failure.what());
  } catch (...) {
    Report("stopped by an unexpected error");
  }
  return kExitNotAllDecrypted;
}
