// Decrypting one file: content, log lines, the option, and every way it can go wrong (the cases
// that need one system's own means are in process_file_posix_test.cpp and _win32_test.cpp).
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <stdexcept>

#include "engine/decrypter_class.h"
#include "engine/decrypter_texts.h"
#include "tests/process_file_fixture.h"

namespace {

using namespace testing_support;

const TDecryptionKey kOtherKey = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};

TEST_F(ProcessFile, DecryptsFilesOfEverySizeAcrossChunkBoundaries) {
  for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{7}, std::size_t{10240},
                                 std::size_t{10241}, (std::size_t{1} << 20) + 3, (std::size_t{3} << 20) + 5,
                                 // read ahead on a second thread from 4 MiB on; past 8 chunks the ring wraps
                                 std::size_t{4} << 20, (std::size_t{9} << 20) + 13}) {
    const std::string plain = Bytes(size, static_cast<unsigned>(size));
    const std::string input = Encrypt("f.bin.zonk", plain);
    log.lines.clear();
    const TFileResult result = decrypter.ProcessFile(input);
    EXPECT_EQ(result.outcome, TFileOutcome::Decrypted) << size;
    EXPECT_EQ(result.bytes, size);
    EXPECT_EQ(ReadFile(dir / "f.bin"), plain) << size;
    EXPECT_EQ(log.lines, (Lines{"Encrypted file: " + input, "Decrypted file: " + dir / "f.bin",
                                "Status: Successfully processed!", ""}));
    EXPECT_TRUE(Exists(input));
  }
}

TEST_F(ProcessFile, ReencryptingTheOutputGivesBackTheInput) {
  const std::string input = Encrypt("doc.txt.zonk", Bytes(50000));
  decrypter.ProcessFile(input);
  EXPECT_EQ(Xor(ReadFile(dir / "doc.txt")), ReadFile(input));
}

TEST_F(ProcessFile, WithTheOptionOffTheEncryptedFileGoesAfterSuccess) {
  KeepEncryptedFiles(false);
  const std::string input = Encrypt("empty.zonk", "");
  const TFileResult result = decrypter.ProcessFile(input);
  EXPECT_EQ(result.outcome, TFileOutcome::DecryptedAndDeleted);
  EXPECT_EQ(log.lines, (Lines{"Encrypted file: " + input, "Decrypted file: " + dir / "empty",
                              "Deleted encrypted file: " + input, "Status: Successfully processed!", ""}));
  EXPECT_FALSE(Exists(input));
  EXPECT_EQ(ReadFile(dir / "empty"), "");
  EXPECT_EQ(Entries(), (std::vector<std::string>{"empty"}));
}

TEST_F(ProcessFile, ReplacesAnExistingOutput) {
  const std::string plain = Bytes(3000);
  const std::string input = Encrypt("a.txt.zonk", plain);
  WriteFile(dir / "a.txt", std::string(100000, 'x'));
  decrypter.ProcessFile(input);
  EXPECT_EQ(ReadFile(dir / "a.txt"), plain);
  EXPECT_EQ(Entries(), (std::vector<std::string>{"a.txt", "a.txt.zonk"}));
}

TEST_F(ProcessFile, AnOutputThatCannotBeCreatedLeavesEverythingAsItWas) {
  KeepEncryptedFiles(false);
  struct Case {
    const char* name;
    std::function<void(const std::string& output)> prepare;
  };
  const Case cases[] = {
      {"folder", [](const std::string& output) { MakeDirs(output + "/inside"); }},
      {"readonly",
       [](const std::string& output) {
         WriteFile(output, "old");
         MakeReadOnly(output);
       }},
  };
  for (const Case& c : cases) {
    const std::string input = Encrypt(std::string(c.name) + ".zonk", Bytes(2048));
    c.prepare(OutputNameFor(input));
    log.lines.clear();
    const TFileResult result = decrypter.ProcessFile(input);
    EXPECT_EQ(result.outcome, TFileOutcome::OutputNotCreated) << c.name;
    EXPECT_EQ(log.lines, (Lines{"Encrypted file: " + input,
                                "Not decrypted: its output " + OutputNameFor(input) +
                                    " exists and cannot be replaced (a folder, read-only, in use, or made by this run); "
                                    "the encrypted file is kept.",
                                ""}))
        << c.name;
    EXPECT_EQ(ReadFile(input), Xor(Bytes(2048))) << c.name;
  }
  EXPECT_EQ(ReadFile(dir / "readonly"), "old");
  EXPECT_EQ(Entries(), (std::vector<std::string>{"folder", "folder.zonk", "readonly", "readonly.zonk"}));
}

TEST_F(ProcessFile, AnOutputHeldOpenElsewhereIsNotReplaced) {
  const std::string input = Encrypt("busy.txt.zonk", Bytes(2048));
  WriteFile(dir / "busy.txt", "in use");
  HeldOpenByChild holder(dir / "busy.txt", /*for_writing=*/true);
  EXPECT_EQ(decrypter.ProcessFile(input).outcome, TFileOutcome::OutputNotCreated);
  EXPECT_EQ(ReadFile(dir / "busy.txt"), "in use");
}

TEST_F(ProcessFile, ANameWithoutExtensionIsNeverOverwritten) {
  const std::string input = dir / "noext";
  WriteFile(input, "secret");
  EXPECT_EQ(decrypter.ProcessFile(input).outcome, TFileOutcome::OutputNotCreated);
  EXPECT_EQ(log.lines, (Lines{"Encrypted file: " + input,
                              "Not decrypted: its name has no extension to drop, so its output would be the file "
                              "itself; the encrypted file is kept.",
                              ""}));
  EXPECT_EQ(ReadFile(input), "secret");
}

TEST_F(ProcessFile, AHardLinkToTheInputIsNotTakenAsOutput) {
  const std::string input = Encrypt("same.zonk", Bytes(900));
  std::filesystem::create_hard_link(PathOf(input), PathOf(dir / "same"));
  EXPECT_EQ(decrypter.ProcessFile(input).outcome, TFileOutcome::OutputNotCreated);
  EXPECT_EQ(ReadFile(input), Xor(Bytes(900)));
}

TEST_F(ProcessFile, AnInputThatCannotBeOpenedLogsNothing) {
  const std::string busy = Encrypt("busy.zonk", Bytes(100));
  {
    HeldOpenByChild holder(busy, /*for_writing=*/false);
    EXPECT_EQ(decrypter.ProcessFile(busy).outcome, TFileOutcome::NotOpened);
  }
  EXPECT_EQ(decrypter.ProcessFile(dir / "missing.zonk").outcome, TFileOutcome::NotOpened);
  MakeDirs(dir / "folder.zonk");
  EXPECT_EQ(decrypter.ProcessFile(dir / "folder.zonk").outcome, TFileOutcome::NotOpened);
  EXPECT_TRUE(log.lines.empty());
  EXPECT_FALSE(Exists(dir / "busy"));
}

TEST_F(ProcessFile, ThePermissionOptionIsReadForEveryFile) {
  const std::string first = Encrypt("one.zonk", "1");
  decrypter.ProcessFile(first);
  EXPECT_TRUE(Exists(first));
  KeepEncryptedFiles(false);
  const std::string second = Encrypt("two.zonk", "2");
  decrypter.ProcessFile(second);
  EXPECT_FALSE(Exists(second));
}

TEST_F(ProcessFile, AFailingLogFunctionEndsTheFileButNothingEscapes) {
  int calls = 0;
  TDecrypterClass failing(
      [&](const std::string& line) {
        ++calls;
        if (line.rfind("Decrypted file: ", 0) == 0) throw std::runtime_error("log full");
      },
      kKey);
  const std::string input = Encrypt("x.zonk", Bytes(100));
  EXPECT_NO_THROW(failing.ProcessFile(input));
  EXPECT_EQ(calls, 3);  // encrypted, decrypted (throws), closing empty line
  EXPECT_TRUE(Exists(input));
  EXPECT_FALSE(Exists(dir / "x"));
}

// With the option off, the encrypted file goes only when it still is exactly what was decrypted
// and may be written.
TEST_F(ProcessFile, TheEncryptedFileIsDeletedOnlyWhenUnchangedAndWritable) {
  {
    SCOPED_TRACE("untouched");
    ExpectDeletion(/*read_only=*/false, {}, /*deleted=*/true);
  }
  {
    SCOPED_TRACE("read-only");
    ExpectDeletion(/*read_only=*/true, {}, /*deleted=*/false);
  }
}

TEST_F(ProcessFile, AFileTheCallerHoldsIsNeverReplacedByAnOutput) {
  const std::string input = Encrypt("run.log.zonk", "old log");
  WriteFile(dir / "run.log", "the log of this run");
  decrypter.HoldFile(*platform::IdentityOf(dir / "run.log"));
  EXPECT_EQ(decrypter.ProcessFile(input).outcome, TFileOutcome::OutputNotCreated);
  EXPECT_EQ(ReadFile(dir / "run.log"), "the log of this run");
}

// Every output is held against what its type must begin with before it takes its name; with
// deletion on, a file whose output contradicts its type keeps its encrypted original.
TEST_F(ProcessFile, EachOutputIsCheckedAndAMismatchKeepsTheEncryptedFile) {
  struct Case {
    const char* what;
    std::string name;
    std::string encrypted;
    TRestoredVerdict verdict;
    std::string signature;
    bool deleted;
  };
  const Case cases[] = {
      {"a PNG decrypted with the right key", "photo.png.zonk", Xor(PngLike()), TRestoredVerdict::Verified, "PNG", true},
      {"a PNG encrypted with another key", "photo.png.zonk", Xor(Xor(PngLike(), kOtherKey)), TRestoredVerdict::Mismatch,
       "PNG", false},
      {"a PNG in capitals", "PHOTO.PNG.zonk", Xor(PngLike()), TRestoredVerdict::Verified, "PNG", true},
      {"random bytes named as a PDF", "paper.pdf.zonk", Xor(Bytes(5000)), TRestoredVerdict::Mismatch, "PDF", false},
      {"an extension without entry", "data.xyz.zonk", Xor(Bytes(5000)), TRestoredVerdict::Unchecked, "", true},
      {"text without byte order mark", "notes.txt.zonk", Xor("plain words"), TRestoredVerdict::Unchecked, "Text", true},
  };
  KeepEncryptedFiles(false);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string input = dir / c.name;
    WriteFile(input, c.encrypted);
    log.lines.clear();
    const TFileResult result = decrypter.ProcessFile(input);
    EXPECT_EQ(result.verdict, c.verdict);
    EXPECT_EQ(result.signature, c.signature);
    const std::string output = OutputNameFor(input);
    // The output is written in every case: the user may still want to look at it.
    EXPECT_EQ(ReadFile(output), Xor(c.encrypted));
    EXPECT_EQ(Exists(input), !c.deleted);
    EXPECT_EQ(result.outcome, c.deleted ? TFileOutcome::DecryptedAndDeleted : TFileOutcome::Decrypted);
    Lines expected = {"Encrypted file: " + input, "Decrypted file: " + output};
    if (c.deleted) expected.push_back("Deleted encrypted file: " + input);
    // A failed check never reads as a success: it says so, and what to do.
    if (c.verdict == TRestoredVerdict::Mismatch) {
      expected.push_back("Status: Check failed! The decrypted file does not hold what a " + c.signature + " file holds (" +
                         result.check_reason + ").");
      expected.push_back(
          "The decrypted file was written but contradicts its type; the encrypted file is kept. Check the key: decrypt "
          "with the key of another pair of an encrypted file and its original.");
    } else {
      expected.push_back("Status: Successfully processed!");
    }
    expected.emplace_back();
    EXPECT_EQ(log.lines, expected);
    std::filesystem::remove_all(dir.path());
    std::filesystem::create_directory(dir.path());
  }
}

// Outputs not to be replaced: whatever stands under the output name stays, and the file is
// neither opened nor logged.
TEST_F(ProcessFile, WithoutReplacingOutputsAnythingUnderTheOutputNameStays) {
  struct Case {
    const char* what;
    std::function<void(const std::string& output)> make;
  };
  const Case cases[] = {
      {"an edited output", [](const std::string& output) { WriteFile(output, "edited since"); }},
      {"an empty output", [](const std::string& output) { WriteFile(output, ""); }},
      {"a folder", [](const std::string& output) { MakeDirs(output); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectOutputKept(c.make);
  }
  // A missing output is made as always.
  const std::string input = Encrypt("b.txt.zonk", "fresh");
  EXPECT_EQ(decrypter.ProcessFile(input).outcome, TFileOutcome::DecryptedAndDeleted);
  EXPECT_EQ(ReadFile(dir / "b.txt"), "fresh");
}

// Deleting needs proof: a pair proves its key for every file; any other key deletes an encrypted
// file only when that file's own output was verified, and after a mismatch deletes nothing more;
// a key from text deletes none.
TEST_F(ProcessFile, WithAKeyNotProvenOnlyVerifiedOutputsCostTheirEncryptedFile) {
  struct File {
    std::string name;
    std::string encrypted;
  };
  const File files[] = {
      {"photo.png.zonk", Xor(PngLike())},      // verified
      {"data.xyz.zonk", Xor(Bytes(5000))},     // unchecked: no entry for the type
      {"notes.txt.zonk", Xor("plain words")},  // unchecked
  };
  struct Case {
    TKeyOrigin origin;
    bool unchecked_deleted;
    bool verified_deleted;
  };
  const Case cases[] = {
      {TKeyOrigin::Pair, true, true},
      {TKeyOrigin::GivenKey, false, true},
      {TKeyOrigin::FoundKey, false, true},
      {TKeyOrigin::EncryptedFileAlone, false, true},
      // A person judged a key from text, no check did: it deletes nothing, verified or not.
      {TKeyOrigin::TextStatistics, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.origin));
    RecordingLog lines;
    TDecrypterClass deleting(lines.Function(), kKey, c.origin);
    deleting.GetKeepEncryptedFiles().SetEnabledStatus(false);
    for (const File& file : files) {
      SCOPED_TRACE(file.name);
      WriteFile(dir / file.name, file.encrypted);
      const TFileResult result = deleting.ProcessFile(dir / file.name);
      const bool deleted = result.verdict == TRestoredVerdict::Verified ? c.verified_deleted : c.unchecked_deleted;
      EXPECT_EQ(Exists(dir / file.name), !deleted);
      EXPECT_EQ(result.outcome, deleted ? TFileOutcome::DecryptedAndDeleted : TFileOutcome::Decrypted);
      EXPECT_EQ(result.kept_for_proof, !deleted);
      EXPECT_EQ(ReadFile(OutputNameFor(dir / file.name)), Xor(file.encrypted));
      // A key from text says so at the end of every restored file's block, its check's verdict kept.
      const bool from_text = c.origin == TKeyOrigin::TextStatistics;
      if (from_text) {
        EXPECT_EQ(result.kept_reason, texts::kKeptTextKey);
      }
      const std::string_view unproven = result.verdict == TRestoredVerdict::Verified ? texts::kRestoredUnprovenVerified
                                                                                      : texts::kRestoredUnproven;
      ASSERT_GE(lines.lines.size(), 2u);
      EXPECT_EQ(lines.lines[lines.lines.size() - 2] == unproven, from_text) << lines.lines[lines.lines.size() - 2];
    }
    EmptyTheFolder();
  }
}

// A file processed in a context of its own: its whole block goes to the context's sink and
// nothing to the log function, and with a key no pair proved its deletion waits at the context's
// gate for the verdicts before it and then counts its own.
TEST_F(ProcessFile, ItsLinesGoToItsContextAndItsVerdictWaitsAtItsGate) {
  struct TCountingOrder final : TFileOrder {
    void WaitForEarlierVerdicts() override { events.push_back("wait"); }
    void VerdictReached() override { events.push_back("verdict"); }
    Lines events;
  };
  for (const TKeyOrigin origin : {TKeyOrigin::GivenKey, TKeyOrigin::Pair}) {
    const bool proven = origin == TKeyOrigin::Pair;
    SCOPED_TRACE(proven ? "a pair's key" : "a given key");
    RecordingLog direct;
    TDecrypterClass deleting(direct.Function(), kKey, origin);
    deleting.GetKeepEncryptedFiles().SetEnabledStatus(false);
    const std::string input = Encrypt("photo.png.zonk", PngLike());
    auto folder = platform::Folder::Open(dir.path());
    ASSERT_TRUE(folder);
    Lines kept;
    TCountingOrder order;
    const TFileContext context{[&](const std::string& line) { kept.push_back(line); }, order};
    EXPECT_EQ(deleting.ProcessFile(context, *folder, "photo.png.zonk", input).outcome,
              TFileOutcome::DecryptedAndDeleted);
    EXPECT_EQ(kept, (Lines{"Encrypted file: " + input, "Decrypted file: " + dir / "photo.png",
                           "Deleted encrypted file: " + input, "Status: Successfully processed!", ""}));
    EXPECT_TRUE(direct.lines.empty());
    EXPECT_EQ(order.events, proven ? Lines{} : (Lines{"wait", "verdict"}));
    EmptyTheFolder();
  }
}

TEST_F(ProcessFile, AfterAMismatchARunWithAKeyNotProvenDeletesNothingMore) {
  for (const TKeyOrigin origin : {TKeyOrigin::GivenKey, TKeyOrigin::Pair}) {
    const bool proven = origin == TKeyOrigin::Pair;
    SCOPED_TRACE(proven ? "a pair's key" : "a given key");
    RecordingLog lines;
    TDecrypterClass deleting(lines.Function(), kKey, origin);
    deleting.GetKeepEncryptedFiles().SetEnabledStatus(false);
    const std::string first = Encrypt("first.png.zonk", PngLike());
    EXPECT_EQ(deleting.ProcessFile(first).outcome, TFileOutcome::DecryptedAndDeleted);
    const std::string wrong = dir / "wrong.png.zonk";
    WriteFile(wrong, Xor(Xor(PngLike(), kOtherKey)));
    EXPECT_EQ(deleting.ProcessFile(wrong).verdict, TRestoredVerdict::Mismatch);
    EXPECT_TRUE(Exists(wrong));
    EXPECT_EQ(deleting.DeletionStopped(), !proven);
    const std::string later = Encrypt("later.png.zonk", PngLike(3000, 7));
    const TFileResult result = deleting.ProcessFile(later);
    EXPECT_EQ(result.verdict, TRestoredVerdict::Verified);
    EXPECT_EQ(Exists(later), !proven);
    EXPECT_EQ(result.kept_for_proof, !proven);
    EmptyTheFolder();
  }
}

// What may stand under the output name, and what an output may replace, when no owner differs
// (the owner cases are in the per-system files): an encrypted file's name is never replaced, and
// an output that fails its check never replaces anything.
TEST_F(ProcessFile, AnOutputReplacesNoEncryptedFileAndAMismatchReplacesNothing) {
  struct Case {
    const char* what;
    std::string existing_name;
    std::string existing;
    std::string input_name;
    std::string encrypted;
    TFileOutcome outcome;
    TRefusal refusal;
  };
  const std::string good_png = PngLike(2000, 5);
  const Case cases[] = {
      {"an encrypted file beside the same file encrypted twice", "victim.pdf.zonk", "only copy",
       "victim.pdf.zonk.zonk", Xor(Xor("%PDF-1.7\n" + Bytes(3000))), TFileOutcome::OutputNotCreated,
       TRefusal::OutputIsEncryptedName},
      {"the same in capitals", "victim.pdf.ZONK", "only copy", "victim.pdf.ZONK.zonk", Xor(Bytes(700)),
       TFileOutcome::OutputNotCreated, TRefusal::OutputIsEncryptedName},
      {"a restored image and a wrong key", "f0.png", good_png, "f0.png.zonk", Xor(Xor(PngLike(), kOtherKey)),
       TFileOutcome::Failed, TRefusal::MismatchKeptExisting},
      {"an earlier output of the same file", "f1.png", "earlier", "f1.png.zonk", Xor(good_png),
       TFileOutcome::DecryptedAndDeleted, TRefusal::None},
  };
  KeepEncryptedFiles(false);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(dir / c.existing_name, c.existing);
    WriteFile(dir / c.input_name, c.encrypted);
    log.lines.clear();
    const TFileResult result = decrypter.ProcessFile(dir / c.input_name);
    EXPECT_EQ(result.outcome, c.outcome);
    EXPECT_EQ(result.refusal, c.refusal);
    const bool replaced = c.outcome == TFileOutcome::DecryptedAndDeleted;
    EXPECT_EQ(ReadFile(dir / c.existing_name), replaced ? Xor(c.encrypted) : c.existing);
    EXPECT_EQ(Exists(dir / c.input_name), !replaced);
    // Nothing else is left in the folder: no temporary file of a refused output.
    EXPECT_EQ(Entries().size(), replaced ? 1u : 2u);
    EmptyTheFolder();
  }
  // An encrypted name where none exists: a file encrypted twice is taken back one layer.
  const std::string twice = Encrypt("x.dat.zonk.zonk", Xor("inner layer"));
  EXPECT_EQ(decrypter.ProcessFile(twice).outcome, TFileOutcome::DecryptedAndDeleted);
  EXPECT_EQ(ReadFile(dir / "x.dat.zonk"), Xor("inner layer"));
}

// With a key only text supports, an output replaces an existing file only where its check
// verified it: the existing file may be the right one, and the key the wrong one.
TEST_F(ProcessFile, AKeyFromTextReplacesOnlyWithAVerifiedOutput) {
  struct Case {
    const char* what;
    std::string name;  // of the output
    std::string plain;
    bool replaced;
  };
  const Case cases[] = {
      {"a text, unchecked", "notes.txt", "the words of the file\n" + std::string(600, 'x'), false},
      {"a PNG, verified", "photo.png", PngLike(2000, 5), true},
  };
  RecordingLog lines;
  TDecrypterClass from_text(lines.Function(), kKey, TKeyOrigin::TextStatistics);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(dir / c.name, "restored before");
    const std::string encrypted = Encrypt(c.name + ".zonk", c.plain);
    const TFileResult result = from_text.ProcessFile(encrypted);
    EXPECT_EQ(result.outcome, c.replaced ? TFileOutcome::Decrypted : TFileOutcome::Failed);
    EXPECT_EQ(result.refusal, c.replaced ? TRefusal::None : TRefusal::UnprovenKeptExisting);
    EXPECT_EQ(ReadFile(dir / c.name), c.replaced ? c.plain : "restored before");
    EXPECT_TRUE(Exists(encrypted));
    EXPECT_EQ(Entries().size(), 2u) << "no temporary file of a refused output is left";
    EmptyTheFolder();
  }
}

}  // namespace
