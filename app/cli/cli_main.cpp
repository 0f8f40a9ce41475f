// quorvale-decrypt: the command-line front end. Standard output carries the results log, one
// log line per output line; key messages, progress and the summary go to standard error.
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
#include "engine/decrypter_class.h"
#include "engine/user_notice.h"
#include "engine/utils.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "run/decryption_run.h"
#include "run/log_file.h"

namespace {

constexpr int kExitUsage = 2;
constexpr int kExitNotAllDecrypted = 3;
constexpr int kExitAborted = 130;

TAbortRequest g_abort;

void OnStopRequest() { g_abort.Set(); }

class TConsoleNotice final : public TUserNotice {
 public:
  void ShowKeyFound(const std::string& key_text, const std::string& /*message*/) override {
    std::cerr << "Encryption key: " << key_text << '\n';
  }
  void ShowNoKeyFound(const std::string& message) override { std::cerr << message << '\n'; }
  [[noreturn]] void EndProcess(int exit_code) override { std::exit(exit_code); }
};

struct TCounts {
  std::uint64_t decrypted = 0;
  std::uint64_t failed = 0;     // output not created, or decryption failed
  std::uint64_t unopened = 0;   // encrypted files that could not be opened (in use, no rights)
  std::uint64_t skipped = 0;    // paths given that are no encrypted file or folder
  std::uint64_t missing = 0;    // paths given that name nothing
  std::uint64_t not_walked = 0;  // folders, or parts of them, that could not be walked
};

void Report(const std::string& text) { std::cerr << "quorvale-decrypt: " << text << '\n'; }

int UsageError(const std::string& reason) {
  std::cerr << "quorvale-decrypt: " << reason << "\nTry 'quorvale-decrypt --help' for more information.\n";
  return kExitUsage;
}

// The log file must never take the place of a file the run reads or restores.
std::optional<std::string> LogTargetProblem(const TCliOptions& options) {
  const std::string& log = *options.log_file;
  if (log.empty()) return "--log needs a file name";
  const auto target = platform::ResolveWriteTarget(log);
  const std::string resolved = target ? target->path : log;
  if (TDecrypterClass::FileMatchesCriteria(log) || TDecrypterClass::FileMatchesCriteria(resolved)) {
    return "--log must not name an encrypted file: " + PrintableName(log);
  }
  if (options.pair) {
    const auto identity = platform::IdentityOf(log);
    for (const std::string& file : *options.pair) {
      if (identity && identity == platform::IdentityOf(file)) {
        return "--log must not name a file of the pair: " + PrintableName(log);
      }
    }
  }
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  std::ios::sync_with_stdio(false);
  platform::IgnoreBrokenPipe();
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  std::string error;
  const auto options = ParseCliOptions(arguments, error);
  if (!options) return UsageError(error);
  if (options->help) {
    std::cout << kCliUsage;
    std::cout.flush();
    return std::cout ? 0 : kExitNotAllDecrypted;
  }

  std::optional<TLogFileWriter> log_file;
  if (options->log_file) {
    if (const auto problem = LogTargetProblem(*options)) return UsageError(*problem);
    TLogFileWriter::TRefusal refusal{};
    auto created = TLogFileWriter::Create(*options->log_file, error, {}, &refusal);
    if (!created) {
      if (refusal != TLogFileWriter::TRefusal::ReadOnly) return UsageError(error);
      Report(error);
      return kExitNotAllDecrypted;
    }
    log_file.emplace(std::move(*created));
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

  TConsoleNotice notice;
  std::unique_ptr<TDecrypterClass> decrypter;
  if (options->pair) {
    const std::vector<std::string> pair_arguments{"quorvale-decrypt", (*options->pair)[0], (*options->pair)[1]};
    decrypter = std::make_unique<TDecrypterClass>(log, pair_arguments, notice);
  } else {
    const auto key = *ParseKeyText(*options->key_text);
    decrypter = std::make_unique<TDecrypterClass>(log, key);
    notice.ShowKeyFound(KeyText(key), {});
  }
  decrypter->GetPossibleOptions()[0]->SetEnabledStatus(!options->delete_encrypted);
  if (log_file && log_file->Identity()) decrypter->HoldFile(*log_file->Identity());

  TCounts counts;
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
  TRunHooks hooks;
  hooks.FinishLog = log;
  hooks.FileProcessed = [&](const std::string& /*file*/, const TFileResult& result) {
    switch (result.outcome) {
      case TFileOutcome::Decrypted:
      case TFileOutcome::DecryptedAndDeleted: ++counts.decrypted; break;
      case TFileOutcome::OutputNotCreated:
      case TFileOutcome::Failed: ++counts.failed; break;
      case TFileOutcome::NotOpened: ++counts.unopened; break;
      case TFileOutcome::NotEncrypted: ++counts.skipped; break;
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
  TDecryptionRun run(*decrypter, g_abort, hooks);
  run.DecryptObjects(objects);
  progress.Clear();
  output.Flush();

  int exit_code = 0;
  if (log_file && !log_file->Commit(error)) {
    Report(error);
    exit_code = kExitNotAllDecrypted;
  }
  std::cerr << "Summary: " << counts.decrypted << " decrypted, " << counts.failed + counts.unopened << " failed, "
            << counts.skipped << " skipped";
  if (counts.not_walked > 0) std::cerr << ", " << counts.not_walked << " folders not walked";
  std::cerr << '\n';
  if (output_failed) return kExitNotAllDecrypted;
  if (g_abort.IsSet()) return kExitAborted;
  if (counts.failed > 0 || counts.unopened > 0 || counts.missing > 0 || counts.not_walked > 0) {
    return kExitNotAllDecrypted;
  }
  return exit_code;
}
