// Command line of quorvale-decrypt:
//   quorvale-decrypt (--pair ENCRYPTED ORIGINAL | --key HEX | --find-key) [OPTION]... PATH...
// The options are declared once, in a table that both the parser and the usage text read. They
// take the usual forms: --name VALUE, --name=VALUE, any unique start of a long name (an
// ambiguous one is a usage error naming the candidates), one-letter forms where they are
// customary (-n, -j N, -jN, -q, -v, -h, -V, and run together: -nq), and "--" ending the options.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "run/result.h"

struct TCliOptions {
  std::optional<std::vector<std::string>> pair;  // the two files, in the order given
  std::optional<std::string> key_text;
  bool find_key = false;
  // --find-key may decrypt with a key only text files support, which no check can prove.
  bool accept_unproven_key = false;
  bool dry_run = false;
  bool delete_encrypted = false;
  bool no_overwrite = false;
  std::optional<std::size_t> jobs;  // files restored at once; the program chooses without it
  std::optional<std::string> log_file;
  std::optional<std::string> report_file;
  bool quiet = false;     // no results log on standard output
  bool verbose = false;   // every per-file notice on standard error
  bool progress = false;  // a progress display also when standard error is no terminal
  std::vector<std::string> paths;
  bool help = false;
  bool version = false;
};

// A usage error: its one-line reason.
struct TUsageError {
  std::string reason;
};

// Parses the arguments after the program name: the options, or the usage error.
TResult<TCliOptions, TUsageError> ParseCliOptions(const std::vector<std::string>& arguments);

// The text --help prints.
std::string CliUsage();
