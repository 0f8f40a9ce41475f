// The results log as a text file: every line followed by CR LF, in the log file's character set
// (the bytes EF BB BF first when that set is UTF-8). Where it is written, and how an existing
// file, a device or a read-only file is treated: run/output_target.h.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text_encoding.h"
#include "run/output_target.h"

class TLogFileWriter {
 public:
  using TRefusal = TOutputTarget::TRefusal;

  // `charset` empty: the system's narrow character set. On failure `error` names the file and
  // the reason, and `refusal` (when given) says which kind of failure it was.
  static std::optional<TLogFileWriter> Create(const std::string& path, std::string& error,
                                              const std::string& charset = {}, TRefusal* refusal = nullptr);
  TLogFileWriter(TLogFileWriter&&) noexcept = default;
  TLogFileWriter& operator=(TLogFileWriter&&) = delete;

  // The file the log will take the place of, which no output of the run may replace.
  std::optional<platform::FileIdentity> Identity() const { return target_.Identity(); }
  bool AppendLine(std::string_view line);
  // Writes what is buffered and puts the file in place; false with `error` set on failure.
  bool Commit(std::string& error);

 private:
  TLogFileWriter(TOutputTarget target, platform::NarrowEncoder encoder)
      : target_(std::move(target)), encoder_(encoder) {}
  bool Flush();

  TOutputTarget target_;
  platform::NarrowEncoder encoder_;
  std::string pending_;
};

// Saves `lines` as a log file in one go; false with `error` set on failure.
bool SaveLogFile(const std::string& path, const std::vector<std::string>& lines, std::string& error,
                 const std::string& charset = {});
