// The results log as a text file: every line followed by CR LF, in the log file's character set
// (the bytes EF BB BF first when that set is UTF-8). Where it is written, and how an existing
// file, a device or a read-only file is treated: run/output_target.h.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/text_encoding.h"
#include "run/output_target.h"

class TLogFileWriter {
 public:
  // `charset` empty: the system's narrow character set. The writer, or why the file may not or
  // cannot be used (run/record_error.h).
  static TRecordResult<TLogFileWriter> Create(const std::string& path, const std::string& charset = {});
  TLogFileWriter(TLogFileWriter&&) noexcept = default;
  TLogFileWriter& operator=(TLogFileWriter&&) = delete;

  // The file the log will take the place of, which no output of the run may replace.
  std::optional<platform::FileIdentity> Identity() const { return target_.Identity(); }
  bool AppendLine(std::string_view line);
  // Writes what is buffered and puts the file in place, or says why it is not.
  TRecordResult<> Commit();

 private:
  TLogFileWriter(TOutputTarget target, platform::NarrowEncoder encoder)
      : target_(std::move(target)), encoder_(encoder) {}
  bool Flush();

  TOutputTarget target_;
  platform::NarrowEncoder encoder_;
  std::string pending_;
};

// Saves `lines` as a log file in one go, or says why it is not saved.
TRecordResult<> SaveLogFile(const std::string& path, const std::vector<std::string>& lines,
                            const std::string& charset = {});
