// Decrypting one file where Windows' own means make the case: share mode 0 held by another
// process, file attributes, a name outside the ANSI code page.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/decrypter_class.h"
#include "tests/process_file_fixture.h"
#include "tests/test_support_win32.h"

namespace {

using namespace testing_support;

// Another program's exclusive open (share mode 0) refuses ours: the input is skipped before its
// first log line, an output it holds stays as it is.
TEST_F(ProcessFile, AFileAnotherProcessHoldsWithShareModeZeroIsLeftAlone) {
  for (const DWORD access : {DWORD{GENERIC_READ}, DWORD{GENERIC_WRITE}}) {
    SCOPED_TRACE(access == GENERIC_READ ? "held for reading" : "held for writing");
    const std::string input = Encrypt("held.png.zonk", Bytes(500));
    {
      HeldByProcess holder(input, access, 0);
      EXPECT_EQ(decrypter.ProcessFile(input).outcome, TFileOutcome::NotOpened);
    }
    EXPECT_TRUE(log.lines.empty());
    EXPECT_FALSE(Exists(dir / "held.png"));
    EXPECT_EQ(ReadFile(input), Xor(Bytes(500)));

    const std::string other = Encrypt("busy.txt.zonk", Bytes(600));
    WriteFile(dir / "busy.txt", "in use");
    {
      HeldByProcess holder(dir / "busy.txt", access, 0);
      EXPECT_EQ(decrypter.ProcessFile(other).outcome, TFileOutcome::OutputNotCreated);
    }
    EXPECT_EQ(ReadFile(dir / "busy.txt"), "in use");
    EXPECT_EQ(Entries(), (std::vector<std::string>{"busy.txt", "busy.txt.zonk", "held.png.zonk"}));
    log.lines.clear();
    EmptyTheFolder();
  }
}

// Hidden and system files are users' files like any other; the read-only attribute keeps an
// encrypted file (and stays on it) even when deletion is asked for.
TEST_F(ProcessFile, HiddenSystemAndReadOnlyEncryptedFilesWithDeletionAskedFor) {
  struct Case {
    const char* what;
    DWORD attributes;
    bool deleted;
  };
  const Case cases[] = {
      {"hidden", FILE_ATTRIBUTE_HIDDEN, true},
      {"system", FILE_ATTRIBUTE_SYSTEM, true},
      {"hidden and system", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM, true},
      {"read-only", FILE_ATTRIBUTE_READONLY, false},
      {"read-only and hidden", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN, false},
  };
  KeepEncryptedFiles(false);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string input = Encrypt("photo.png.zonk", PngLike());
    ASSERT_TRUE(::SetFileAttributesW(WideOf(input).c_str(), c.attributes));
    const TFileResult result = decrypter.ProcessFile(input);
    EXPECT_EQ(result.outcome, c.deleted ? TFileOutcome::DecryptedAndDeleted : TFileOutcome::Decrypted);
    EXPECT_EQ(ReadFile(dir / "photo.png"), PngLike());
    EXPECT_EQ(Exists(input), !c.deleted);
    if (!c.deleted) {
      constexpr DWORD kSet = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
      EXPECT_EQ(::GetFileAttributesW(WideOf(input).c_str()) & kSet, c.attributes);
      EXPECT_EQ(ReadFile(input), Xor(PngLike()));
    }
    EmptyTheFolder();
  }
}

TEST_F(ProcessFile, AHiddenSystemOutputIsReplaced) {
  const std::string input = Encrypt("a.txt.zonk", "restored");
  WriteFile(dir / "a.txt", "old output");
  ASSERT_TRUE(::SetFileAttributesW(WideOf(dir / "a.txt").c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
  EXPECT_EQ(decrypter.ProcessFile(input).outcome, TFileOutcome::Decrypted);
  EXPECT_EQ(ReadFile(dir / "a.txt"), "restored");
}

// The engine's names are UTF-8 and reach the system as UTF-16: a name no ANSI code page can hold
// is found, decrypted and written under its true name, and logged as it is.
TEST_F(ProcessFile, ANameOutsideTheAnsiCodePageKeepsItsTrueName) {
  const std::string name = "Gr\xC3\xBC\xC3\x9F" "e \xE2\x98\x83.png";  // "Grüße ☃.png"
  const std::string input = Encrypt(name + ".zonk", PngLike());
  const TFileResult result = decrypter.ProcessFile(input);
  EXPECT_EQ(result.outcome, TFileOutcome::Decrypted);
  EXPECT_EQ(result.verdict, TRestoredVerdict::Verified);
  EXPECT_EQ(Entries(), (std::vector<std::string>{name, name + ".zonk"}));
  EXPECT_EQ(ReadFile(dir / name), PngLike());
  EXPECT_EQ(log.lines, (Lines{"Encrypted file: " + input, "Decrypted file: " + dir / name,
                              "Status: Successfully processed!", ""}));
}

// While an output is written it has a hidden temporary name beside the output (Windows cannot
// create a file without a name); the output itself is not hidden.
TEST(ReplacementFile, IsWrittenUnderAHiddenTemporaryNameAndReplacesAtomically) {
  TempDir dir;
  WriteFile(dir / "out", "previous");
  auto folder = platform::Folder::Open(dir.path());
  ASSERT_TRUE(folder);
  auto replacement = platform::ReplacementFile::Create(*folder, "out", nullptr);
  ASSERT_TRUE(replacement);
  ASSERT_TRUE(replacement->Content().WriteAll("new", 3));
  std::vector<std::string> names = NamesIn(dir.path());
  ASSERT_EQ(names.size(), 2u);
  const std::string temporary = names[0] == "out" ? names[1] : names[0];
  EXPECT_EQ(temporary.rfind(".out.", 0), 0u) << temporary;
  EXPECT_NE(::GetFileAttributesW(WideOf(dir / temporary).c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
  EXPECT_EQ(ReadFile(dir / "out"), "previous");
  ASSERT_TRUE(replacement->Commit(/*durable=*/true));
  EXPECT_EQ(ReadFile(dir / "out"), "new");
  EXPECT_EQ(NamesIn(dir.path()), (std::vector<std::string>{"out"}));
  EXPECT_EQ(::GetFileAttributesW(WideOf(dir / "out").c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);

  auto fresh = platform::ReplacementFile::Create(*folder, "fresh", nullptr);
  ASSERT_TRUE(fresh);
  fresh->Discard();
  EXPECT_EQ(NamesIn(dir.path()), (std::vector<std::string>{"out"}));
}

// What the output rules compare on Windows: the owner SIDs of the files, their write and change
// times, the sparse mark and the volume's free space.
TEST_F(ProcessFile, TheFileStatusCarriesOwnerSidAndTimesAndTheVolumeItsSpace) {
  const std::string first = Encrypt("a.txt.zonk", "alpha");
  const std::string second = Encrypt("b.txt.zonk", "beta");
  auto folder = platform::Folder::Open(dir.path());
  ASSERT_TRUE(folder);
  const auto a = folder->StatusOf("a.txt.zonk");
  const auto b = folder->StatusOf("b.txt.zonk");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->owner.rfind("S-1-", 0), 0u) << a->owner;
  EXPECT_EQ(a->owner, b->owner);
  EXPECT_NE(a->changed, 0);
  const auto space = folder->Space();
  ASSERT_TRUE(space);
  EXPECT_GT(space->total, 0u);
  EXPECT_LE(space->available, space->total);
  platform::FileStatus status;
  auto opened = folder->OpenForReading("a.txt.zonk", false, status);
  ASSERT_TRUE(opened);
  EXPECT_FALSE(opened->HasHoles(status));
  EXPECT_EQ(status.owner, a->owner);
  EXPECT_EQ(status.modified, a->modified);
}

// A file rewritten before it was opened for the deletion check, same size: its times differ from
// those seen at opening, so it stays.
TEST_F(ProcessFile, AFileWhoseTimesChangedSinceItWasOpenedIsNotDeleted) {
  const std::string input = Encrypt("doc.dat.zonk", Bytes(3000));
  auto folder = platform::Folder::Open(dir.path());
  ASSERT_TRUE(folder);
  platform::FileStatus seen;
  auto opened = folder->OpenForReading("doc.dat.zonk", false, seen);
  ASSERT_TRUE(opened);
  platform::FileStatus earlier = seen;
  earlier.modified -= 10000000;  // one second before
  EXPECT_FALSE(folder->DeleteIfUnchanged("doc.dat.zonk", *opened, earlier));
  EXPECT_TRUE(Exists(input));
  EXPECT_TRUE(folder->DeleteIfUnchanged("doc.dat.zonk", *opened, seen));
  EXPECT_FALSE(Exists(input));
}

}  // namespace
