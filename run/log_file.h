// The results log as a text file: every line followed by CR LF, in the log file's character set
// (the bytes EF BB BF first when that set is UTF-8).
//
// The target is found when the writer is created, and the caller holds it for the whole run:
// - a regular file (or a link to one, which is followed) is replaced only once the new log is
//   complete, keeping its permission bits, so a failed save never destroys an earlier log; a
//   missing one is created empty at once, so that nothing else can take its name meanwhile;
// - a read-only file is refused (ReadOnly), as is a folder or a name that cannot be created;
// - anything else (a device such as /dev/null, a FIFO, a terminal) is written to as it is and
//   never replaced.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"
#include "platform/text_encoding.h"

class TLogFileWriter {
 public:
  enum class TRefusal { None, CannotCreate, ReadOnly };

  // `charset` empty: the system's narrow character set. On failure `error` names the file and
  // the reason, and `refusal` (when given) says which kind of failure it was.
  static std::optional<TLogFileWriter> Create(const std::string& path, std::string& error,
                                              const std::string& charset = {}, TRefusal* refusal = nullptr);
  ~TLogFileWriter();
  TLogFileWriter(TLogFileWriter&&) noexcept = default;
  TLogFileWriter& operator=(TLogFileWriter&&) = delete;

  // The file the log will take the place of, which no output of the run may replace.
  std::optional<platform::FileIdentity> Identity() const { return identity_; }
  bool AppendLine(std::string_view line);
  // Writes what is buffered and puts the file in place; false with `error` set on failure.
  bool Commit(std::string& error);

 private:
  TLogFileWriter(std::string path, platform::NarrowEncoder encoder);
  bool Flush();
  platform::File& Output();
  void RemovePlaceholder();

  std::string path_;  // as given, for messages
  platform::NarrowEncoder encoder_;
  std::unique_ptr<platform::Folder> folder_;  // stable address: the replacement refers to it
  std::string name_;
  std::optional<platform::ReplacementFile> replacement_;
  platform::File in_place_;
  std::optional<platform::FileIdentity> identity_;
  bool created_placeholder_ = false;
  bool committed_ = false;
  std::string pending_;
  std::optional<platform::SystemError> failure_;
};

// Saves `lines` as a log file in one go; false with `error` set on failure.
bool SaveLogFile(const std::string& path, const std::vector<std::string>& lines, std::string& error,
                 const std::string& charset = {});
