// The --report file: one JSON object per line (LF-terminated, UTF-8) for every encrypted file
// the run met, in the order met:
//   {"encrypted":"/d/a.png.zonk","output":"/d/a.png","outcome":"decrypted","bytes":5120,
//    "check":"verified","signature":"PNG"}
// outcome: decrypted, decrypted-and-deleted, output-not-created, failed, not-opened,
// output-exists (--no-overwrite) or not-encrypted; "check" is verified, mismatch or unchecked;
// "check" and "signature" are null for a file whose output was not completed, and "signature" is
// null when the output's extension has no entry; "key":"unproven" ends every line of a run whose
// key only text supports (--accept-unproven-key). Names are written by JsonString (json_text.h).
// The file is written like the log file (run/output_target.h): replaced only once complete.
#pragma once

#include <optional>
#include <string>

#include "engine/decrypter_class.h"
#include "run/output_target.h"

class TReportWriter {
 public:
  // The writer, or why the file may not or cannot be used (run/record_error.h).
  static TRecordResult<TReportWriter> Create(const std::string& path);

  std::optional<platform::FileIdentity> Identity() const { return target_.Identity(); }
  void Add(const std::string& encrypted_path, const TFileResult& result);
  // Every line from now on says the run's key is unproven.
  void MarkKeyUnproven() { key_unproven_ = true; }
  // Writes what is buffered and puts the file in place, or says why it is not.
  TRecordResult<> Commit();

 private:
  explicit TReportWriter(TOutputTarget target) : target_(std::move(target)) {}

  TOutputTarget target_;
  std::string pending_;
  bool key_unproven_ = false;
};

// The line Add writes for one file, without its line end.
std::string ReportLine(const std::string& encrypted_path, const TFileResult& result, bool key_unproven = false);
