// Why a record of the run (the log file, the report) was not opened or not saved, as a value:
// its kind, on which the caller decides (the command line keeps an existing read-only record and
// goes on to no run), and the text for the user, which names the file and gives the reason.
#pragma once

#include <string>

#include "run/result.h"

struct TRecordError {
  enum class TKind {
    CannotCreate,  // the target may not or cannot be used: a folder, a device, a foreign link, ...
    ReadOnly,      // an existing file that is read-only, which is kept as it is
    NotWritten,    // the content could not be written or put in place
  };
  TKind kind;
  std::string text;
};

template <class T = void>
using TRecordResult = TResult<T, TRecordError>;
