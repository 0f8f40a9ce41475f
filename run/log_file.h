// The results log as a text file: every line followed by CR LF, in the system's narrow
// character set (the bytes EF BB BF first when that set is UTF-8). The file is written under a
// temporary name and replaces an existing file of the chosen name only once it is complete, so
// a failed save never destroys an earlier log.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"
#include "platform/text_encoding.h"

class TLogFileWriter {
 public:
  // `charset` empty: the system's narrow character set. On failure `error` names the file and
  // the system's reason.
  static std::optional<TLogFileWriter> Create(const std::string& path, std::string& error,
                                              const std::string& charset = {});
  bool AppendLine(std::string_view line);
  // Writes what is buffered and puts the file in place; false with `error` set on failure.
  bool Commit(std::string& error);

 private:
  TLogFileWriter(std::string path, platform::ReplacementFile file, platform::NarrowEncoder encoder);
  bool Flush();

  std::string path_;
  platform::ReplacementFile file_;
  platform::NarrowEncoder encoder_;
  std::string pending_;
  bool failed_ = false;
  int error_number_ = 0;
};

// Saves `lines` as a log file in one go; false with `error` set on failure.
bool SaveLogFile(const std::string& path, const std::vector<std::string>& lines, std::string& error,
                 const std::string& charset = {});
