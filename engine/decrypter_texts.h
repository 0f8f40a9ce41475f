// The fixed texts of the decrypter: identity, option, message boxes and log lines.
#pragma once

#include <string_view>

namespace texts {

inline constexpr std::string_view kMalwareName = "Quorvale";
inline constexpr std::string_view kTargettedExtensions = "*.zonk;";
inline constexpr std::string_view kContributions =
    "Thanks to Ferrowick for analysing the first samples on the "
    "<a href=\"https://forum.tervane.example/threads/quorvale\">Tervane support forum</a>.<BR>";

inline constexpr std::string_view kKeepEncryptedFiles = "Keep encrypted files";
inline constexpr std::string_view kKeepEncryptedFilesWarning =
    "Due to technical limitations it is impossible to determine whether a file was successfully "
    "decrypted or not. This decrypter therefore keeps the encrypted file around just in case "
    "something goes horribly wrong. Before disabling this option I urge you to test the decrypter "
    "against a small number of encrypted files first to verify the results manually.\r\n\r\n"
    "Have you tested that the decrypter is able to recover the encrypted files on your system "
    "correctly?";

inline constexpr std::string_view kKeyFoundCaption = "Decryption key found";
inline constexpr std::string_view kKeyFoundMessage =
    "The decrypter detected the following encryption parameters to be a match for the given "
    "file:\r\n\r\nEncryption key: %s\r\n\r\nPlease keep in mind that there is a slight chance that "
    "this key might be wrong. We suggest trying decrypting a few files first to check whether it "
    "is working correctly.";
// One dropped text file: the key its text's statistics support, offered as unproven. %key%,
// %bytes%, %shares% and %lines% are filled in (UnprovenKeyMessage, key_choice.h).
inline constexpr std::string_view kUnprovenKeyCaption = "Unproven decryption key";
inline constexpr std::string_view kUnprovenKeyMessage =
    "No key could be proven from the given file: it is a text file, and no check can prove a key from "
    "text. The statistics of its text support this key, which is therefore unproven:\r\n\r\n"
    "Encryption key (unproven): %key%\r\n\r\n"
    "Evidence: %bytes% bytes of text read; share of valid text per key byte: %shares%. A wrong key can "
    "leave text valid as well, so judge by the file's first lines decrypted with this key:\r\n\r\n"
    "%lines%\r\n\r\n"
    "If these lines read as the beginning of the file, the key is likely right; if they look garbled, it is "
    "wrong. With an unproven key no encrypted file is deleted, whatever \"Keep encrypted files\" says, and "
    "the log marks every file decrypted with it: check the decrypted files. Dropping an encrypted file "
    "together with its original onto the decrypter proves a key.\r\n\r\n"
    "Do you want to decrypt with this unproven key?";
inline constexpr std::string_view kNoKeyCaption = "No key found";
inline constexpr std::string_view kNoKeyMessage =
    "The decrypter could not determine a valid key for your system. Please drag and drop both an "
    "encrypted file as well as its unencrypted counterpart onto the decrypter to determine the "
    "correct key. Files need to be at least 640 bytes long.";

inline constexpr std::string_view kEncryptedFile = "Encrypted file: ";
inline constexpr std::string_view kDecryptedFile = "Decrypted file: ";
inline constexpr std::string_view kDeletedEncryptedFile = "Deleted encrypted file: ";
inline constexpr std::string_view kSuccess = "Status: Successfully processed!";
inline constexpr std::string_view kFailure = "File could not be processed properly. Skipping ...";
inline constexpr std::string_view kNotEncrypted = "File looks like it is not encrypted. Skipping ...";
// Lines a block adds where the lines above do not say what happened (engine/outcome_lines.h).
inline constexpr std::string_view kCheckFailed = "Status: Check failed!";
inline constexpr std::string_view kCheckFailedAdvice =
    "The decrypted file was written but contradicts its type; the encrypted file is kept. Check the key: "
    "decrypt with the key of another pair of an encrypted file and its original.";
// The last line of a file restored with a key only text supports, by what its check found.
inline constexpr std::string_view kRestoredUnproven =
    "Restored with an unproven key: only the statistics of text support it, so open the decrypted file and "
    "check it before you rely on it.";
inline constexpr std::string_view kRestoredUnprovenVerified =
    "Restored with an unproven key, which this file's check verified on every key byte.";
inline constexpr std::string_view kAlreadyRestored = "Status: Already restored!";
inline constexpr std::string_view kNotDecryptedPrefix = "Not decrypted: ";
inline constexpr std::string_view kKeptPrefix = "Encrypted file kept: ";
inline constexpr std::string_view kKeptUnproven =
    "the key was not proven by a pair of an encrypted file and its original, and this file's check did not verify it";
inline constexpr std::string_view kKeptAfterMismatch =
    "a file before it failed its check with this key, so no more encrypted files are deleted in this run";
inline constexpr std::string_view kKeptTextKey =
    "the key is unproven (only the statistics of text support it), so no encrypted file is deleted in this run";
inline constexpr std::string_view kKeptContradicting = "it contradicts the key found from the encrypted files";

inline constexpr std::string_view kLookingForInfection = "Looking for active infection ...";
inline constexpr std::string_view kInfectionFound = "An active infection was found in directory %s!";
inline constexpr std::string_view kInfectionCleaned = "Infection cleaned successfully!";
inline constexpr std::string_view kInfectionNotCleaned = "Infection could not be cleaned!";
inline constexpr std::string_view kNoInfection = "No active infection was found!";

}  // namespace texts
