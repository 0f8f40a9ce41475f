// Where a file the user names for the run's own records (the log file, the report) is written.
//
// The target is found when it is opened, and the caller holds it for the whole run:
// - a link is followed only when it belongs to the user running the program or to root (on
//   Windows the Administrators), in every folder, whatever the system's own setting; a link of
//   another user's is refused, so no one can steer the run's records onto a file of theirs;
// - a regular file (or a link to one, which is followed) is replaced only once the new content
//   is complete and on disk, and its folder's entry is flushed after the replacement, keeping its
//   permission bits, so neither a failed save nor a power cut destroys an earlier one; a
//   missing one is created empty at once, so that nothing else can take its name meanwhile (and
//   removed again when the content is never committed);
// - a read-only file is refused (TRecordError::TKind::ReadOnly), as is a folder or a name that
//   cannot be created (CannotCreate), and a regular file that belongs to another user than the
//   one running the program or root (on Windows the Administrators or SYSTEM), which its owner
//   could still write (CannotCreate);
// - a block device is refused; anything else (a device such as /dev/null, a FIFO, a terminal) is
//   written to as it is and never replaced; a FIFO without a reader is refused;
// - "/dev/stdout", "/dev/stderr", "/dev/fd/N" and "/proc/self/fd/N" are written through that
//   descriptor of the process, in place, whatever file is behind it (`>> file` keeps appending).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file_system.h"
#include "run/record_error.h"

class TOutputTarget {
 public:
  // The target held, or why it may not or cannot be used.
  static TRecordResult<TOutputTarget> Open(const std::string& path);
  ~TOutputTarget();
  TOutputTarget(TOutputTarget&&) noexcept = default;
  TOutputTarget& operator=(TOutputTarget&&) = delete;

  // The file the content will take the place of, which no output of the run may replace.
  std::optional<platform::FileIdentity> Identity() const { return identity_; }
  // Appends every byte; after a failure nothing more is written and Commit reports it.
  bool Write(std::string_view bytes);
  // Puts the content in place, or says why it is not (an earlier Write's failure included).
  TRecordResult<> Commit();

 private:
  explicit TOutputTarget(std::string path) : path_(std::move(path)) {}
  platform::File& Output();
  void RemovePlaceholder();

  std::string path_;  // as given, for messages
  std::shared_ptr<platform::Folder> folder_;  // stable address: the replacement refers to it
  std::string name_;
  std::optional<platform::ReplacementFile> replacement_;
  platform::File in_place_;
  std::optional<platform::FileIdentity> identity_;
  bool created_placeholder_ = false;
  bool committed_ = false;
  std::optional<platform::SystemError> failure_;
};
