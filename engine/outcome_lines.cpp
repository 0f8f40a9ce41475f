/*
 * Turns the result of one file into the closing sentences of its log block. OutcomeLines picks the
 * lines by outcome and then by check verdict, taking fixed wording from texts and filling in names
 * and reasons from the result. RefusalText and CheckFailedLine supply the variable parts. Nothing
 * is stored between calls, so the order of the returned lines is simply the order in which they
 * are pushed.
 */
#include "engine/outcome_lines.h"

#include "engine/decrypter_texts.h"
#include "engine/utils.h"

// Each text is a clause without a capital or full stop, because OutcomeLines sets it between a
// prefix and "; the encrypted file is kept.".
std::string RefusalText(TRefusal refusal, const std::string& output_name) {
  const std::string output = PrintableName(output_name);
  switch (refusal) {
    case TRefusal::None: break;
    case TRefusal::OutputIsEncryptedName:
      return "its output " + output + " exists and is itself an encrypted file";
    case TRefusal::OutputOwnedByOther:
      return "its output " + output + " exists and belongs to another owner than the encrypted file";
    case TRefusal::OutputNotReplaceable:
      return "its output " + output + " exists and cannot be replaced (a folder, read-only, in use, or made by this run)";
    case TRefusal::InputHasOtherNames:
      return "the encrypted file has other names (hard links), so whoever gave it this one may not be its owner "
             "(if every name is yours, decrypt a copy of it)";
    case TRefusal::HasHoles: return "the file has holes, so this family did not write it (it writes every byte)";
    case TRefusal::NoSpace: return "the free space on its volume, less a reserve, cannot hold its output";
    case TRefusal::NoOutputName: return "its name has no extension to drop, so its output would be the file itself";
    case TRefusal::MismatchKeptExisting:
      return "its output failed its check, so the existing " + output + " is kept";
    case TRefusal::UnprovenKeptExisting:
      return "its output " + output + " exists, and the key, which only the statistics of text support, replaces "
             "no file that its output's check did not verify, so the existing file is kept";
  }
  // Reached for None. The switch has no default, so a new refusal without a case would also end
  // here and give an empty clause.
  return {};
}

namespace {

// The closing full stop is added here, after the optional bracketed reason, so check_reason should
// not bring its own.
std::string CheckFailedLine(const TFileResult& result) {
  std::string line(texts::kCheckFailed);
  line += " The decrypted file does not hold what a " + result.signature + " file holds";
  if (!result.check_reason.empty()) line += " (" + result.check_reason + ")";
  return line + ".";
}

}  // namespace

std::vector<std::string> OutcomeLines(const TFileResult& result, const std::string& output_name,
                                      bool key_from_text) {
  std::vector<std::string> lines;
  const bool mismatch = result.verdict == TRestoredVerdict::Mismatch;
  switch (result.outcome) {
    case TFileOutcome::Decrypted:
    case TFileOutcome::DecryptedAndDeleted:
      if (mismatch) {
        lines.push_back(CheckFailedLine(result));
        lines.emplace_back(texts::kCheckFailedAdvice);
        // Leaves before the success line and the notes below it, so a failed check is never also
        // reported as a success.
        break;
      }
      lines.emplace_back(texts::kSuccess);
      // With signature "JPEG" and content_type "PNG" the line reads "Checked as PNG: the content
      // is a PNG file, though its name says JPEG."
      if (!result.content_type.empty() && result.content_type != result.signature) {
        lines.push_back("Checked as " + result.content_type + ": the content is a " + result.content_type +
                        " file, though its name says " + result.signature + ".");
      }
      if (result.kept_for_proof) lines.push_back(std::string(texts::kKeptPrefix) + result.kept_reason + ".");
      if (key_from_text) {
        // Mismatch has already left the switch, so the second text covers partly checked,
        // unchecked and too short.
        lines.emplace_back(result.verdict == TRestoredVerdict::Verified ? texts::kRestoredUnprovenVerified
                                                                         : texts::kRestoredUnproven);
      }
      break;
    case TFileOutcome::AlreadyRestored:
      lines.push_back(std::string(texts::kAlreadyRestored) + " " + PrintableName(output_name) +
                      " already holds this file's decrypted content; nothing was written, and the encrypted file is kept.");
      break;
    case TFileOutcome::OutputNotCreated:
    case TFileOutcome::OutputExists:
    case TFileOutcome::Failed:
      if (mismatch) lines.push_back(CheckFailedLine(result));
      // A refusal wins over failure_reason; with neither set, no line gives a cause.
      if (result.refusal != TRefusal::None) {
        lines.push_back(std::string(texts::kNotDecryptedPrefix) + RefusalText(result.refusal, output_name) +
                        "; the encrypted file is kept.");
      } else if (!result.failure_reason.empty()) {
        lines.push_back(std::string(texts::kNotDecryptedPrefix) + result.failure_reason +
                        "; the encrypted file is kept.");
      }
      // Pushed last so that the advice follows the cause: a mismatch with MismatchKeptExisting
      // gives three lines, namely failed check, refusal, advice.
      if (mismatch) lines.emplace_back(texts::kCheckFailedAdvice);
      break;
    case TFileOutcome::NotOpened:
    case TFileOutcome::NotEncrypted: break;
  }
  return lines;
}
