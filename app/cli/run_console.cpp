#include "app/cli/run_console.h"

#include "app/cli/cli_step.h"
#include "platform/console.h"

TRunConsole::TRunConsole(TLogFileWriter* log_file, TAbortRequest& abort)
    : progress(platform::IsTerminal(platform::StandardStream::Error)),
      output_on_terminal(platform::IsTerminal(platform::StandardStream::Output)),
      output(output_on_terminal,
             [this, &abort](const std::string& reason) {
               // The log is the result: without it the run must not go on as if nothing had happened.
               progress.Clear();
               Report("cannot write the results log to standard output: " + reason + "; stopping");
               output_failed = true;
               abort.Set();
             }),
      log([this, log_file, clear_progress_before_lines = progress.IsShown() && output_on_terminal](
              const std::string& line) {
        if (clear_progress_before_lines) progress.Clear();
        output.AddLine(line);
        if (log_file) log_file->AppendLine(line);
      }) {}
