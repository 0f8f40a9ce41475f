#include "app/cli/run_console.h"

#include "app/cli/cli_step.h"
#include "platform/console.h"

namespace {

TProgressMode ProgressMode(bool plain_progress) {
  if (platform::IsTerminal(platform::StandardStream::Error)) return TProgressMode::Terminal;
  return plain_progress ? TProgressMode::Plain : TProgressMode::Off;
}

}  // namespace

TRunConsole::TRunConsole(TLogFileWriter* log_file, TAbortRequest& abort, bool quiet, bool plain_progress)
    : progress(ProgressMode(plain_progress)),
      output_on_terminal(platform::IsTerminal(platform::StandardStream::Output)),
      output(output_on_terminal,
             [this, &abort](const std::string& reason) {
               // The log is the result: without it the run must not go on as if nothing had happened.
               Report("cannot write the results log to standard output: " + reason + "; stopping");
               output_failed = true;
               abort.Set();
             }),
      log([this, log_file, quiet](const std::string& line) {
        if (!quiet) progress.Between([&] { output.AddLine(line); });
        if (log_file) log_file->AppendLine(line);
      }) {}
