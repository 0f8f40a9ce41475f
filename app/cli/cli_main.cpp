// quorvale-decrypt: the command-line front end. Standard output carries the results log, one
// log line per output line; key messages, progress and the summary go to standard error.
#include <unistd.h>

#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/cli/cli_options.h"
#include "app/cli/progress_line.h"
#include "engine/decrypter_class.h"
#include "engine/user_notice.h"
#include "platform/file_system.h"
#include "run/decryption_run.h"
#include "run/log_file.h"

namespace {

constexpr int kExitUsage = 2;
constexpr int kExitNotAllDecrypted = 3;
constexpr int kExitAborted = 130;

TAbortRequest g_abort;

extern "C" void OnStopSignal(int) { g_abort.Set(); }

void InstallStopSignals() {
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

class TConsoleNotice final : public TUserNotice {
 public:
  void ShowKeyFound(const std::string& key_text, const std::string& /*message*/) override {
    std::cerr << "Encryption key: " << key_text << '\n';
  }
  void ShowNoKeyFound(const std::string& message) override { std::cerr << message << '\n'; }
  [[noreturn]] void EndProcess(int exit_code) override {
    std::fflush(stdout);
    std::exit(exit_code);
  }
};

struct TCounts {
  std::uint64_t decrypted = 0;
  std::uint64_t failed = 0;     // output not created, or decryption failed
  std::uint64_t unopened = 0;   // encrypted files that could not be opened (in use, no rights)
  std::uint64_t skipped = 0;    // paths given that are no encrypted file or folder
};

int UsageError(const std::string& reason) {
  std::cerr << "quorvale-decrypt: " << reason << "\nTry 'quorvale-decrypt --help' for more information.\n";
  return kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  std::ios::sync_with_stdio(false);
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  std::string error;
  const auto options = ParseCliOptions(arguments, error);
  if (!options) return UsageError(error);
  if (options->help) {
    std::cout << kCliUsage;
    return 0;
  }

  auto log_file = options->log_file ? TLogFileWriter::Create(*options->log_file, error) : std::nullopt;
  if (options->log_file && !log_file) return UsageError(error);

  TProgressLine progress(isatty(STDERR_FILENO) == 1);
  const bool clear_progress_before_lines = progress.IsShown() && isatty(STDOUT_FILENO) == 1;
  TLogFunction log = [&](const std::string& line) {
    if (clear_progress_before_lines) progress.Clear();
    std::cout << line << '\n';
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

  TCounts counts;
  std::vector<std::string> objects;
  for (const std::string& path : options->paths) {
    if (platform::FileExists(path) && !TDecrypterClass::FileMatchesCriteria(path)) {
      std::cerr << "quorvale-decrypt: skipped, not a .zonk file: " << path << '\n';
      ++counts.skipped;
    } else if (!platform::FileExists(path) && !platform::DirectoryExists(path)) {
      std::cerr << "quorvale-decrypt: skipped, no such file or folder: " << path << '\n';
      ++counts.skipped;
    } else {
      objects.push_back(path);
    }
  }

  platform::RaiseOpenFileLimit();
  InstallStopSignals();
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
  if (progress.IsShown()) {
    hooks.FolderEntered = [&](const std::string& folder) { progress.FolderEntered(folder); };
  }
  TDecryptionRun run(*decrypter, g_abort, hooks);
  run.DecryptObjects(objects);
  progress.Clear();
  std::cout.flush();

  int exit_code = 0;
  if (log_file && !log_file->Commit(error)) {
    std::cerr << "quorvale-decrypt: " << error << '\n';
    exit_code = kExitNotAllDecrypted;
  }
  std::cerr << "Summary: " << counts.decrypted << " decrypted, " << counts.failed + counts.unopened << " failed, "
            << counts.skipped << " skipped\n";
  if (g_abort.IsSet()) return kExitAborted;
  if (counts.failed > 0 || counts.unopened > 0) return kExitNotAllDecrypted;
  return exit_code;
}
