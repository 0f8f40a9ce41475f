// Where the lines of a run go on the console: the results log to standard output (unless quiet)
// and into the --log file, the progress display to standard error (on a terminal, or plain when
// asked for), taken off the terminal before each log line. When standard output cannot be
// written, standard error says so once and the run is asked to stop as on Ctrl-C.
#pragma once

#include "app/cli/log_output.h"
#include "app/cli/progress_line.h"
#include "engine/decrypter_class.h"
#include "run/abort_request.h"
#include "run/log_file.h"

struct TRunConsole {
  // `log_file` null: no --log. `quiet`: no results log on standard output. `plain_progress`:
  // the plain progress form when standard error is no terminal.
  TRunConsole(TLogFileWriter* log_file, TAbortRequest& abort, bool quiet, bool plain_progress);
  TRunConsole(const TRunConsole&) = delete;
  TRunConsole& operator=(const TRunConsole&) = delete;

  TProgressLine progress;
  const bool output_on_terminal;
  bool output_failed = false;  // standard output could not be written, and the run was stopped
  TLogOutput output;
  TLogFunction log;  // one line of the results log
};
