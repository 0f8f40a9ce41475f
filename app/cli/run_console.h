// Where the lines of a run go on the console: the results log to standard output (and into the
// --log file), the progress line to standard error, cleared before each log line when both are
// on a terminal. When standard output cannot be written, standard error says so once and the
// run is asked to stop as on Ctrl-C.
#pragma once

#include "app/cli/log_output.h"
#include "app/cli/progress_line.h"
#include "engine/decrypter_class.h"
#include "run/abort_request.h"
#include "run/log_file.h"

struct TRunConsole {
  // `log_file` null: no --log.
  TRunConsole(TLogFileWriter* log_file, TAbortRequest& abort);
  TRunConsole(const TRunConsole&) = delete;
  TRunConsole& operator=(const TRunConsole&) = delete;

  TProgressLine progress;
  const bool output_on_terminal;
  bool output_failed = false;  // standard output could not be written, and the run was stopped
  TLogOutput output;
  TLogFunction log;  // one line of the results log
};
