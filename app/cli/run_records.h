// The records of a run that the user asks for (--log, --report): opened before the run, so that
// a target that may not or cannot be used ends the program before anything is decrypted, held
// for the whole run, and put in place after it.
#pragma once

#include <optional>

#include "app/cli/cli_options.h"
#include "app/cli/cli_step.h"
#include "app/cli/report_file.h"
#include "run/log_file.h"

struct TRunRecords {
  std::optional<TLogFileWriter> log_file;
  std::optional<TReportWriter> report;
};

// The records the options name, or the exit code: a usage error (a target that is no file to
// write, an encrypted file, a file of the pair, the same file for both), or 3 for an existing
// read-only file, which is kept.
TStep<TRunRecords> OpenRecords(const TCliOptions& options);
// Puts every record in place: 0, or 3 once standard error says which was not saved and why.
int CommitRecords(TRunRecords& records);
