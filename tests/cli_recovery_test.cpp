// quorvale-decrypt without an original and with the check: the summary, the report, outputs left
// in place, the key learned from the encrypted files, and runs that only look.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>

#include "engine/key_derivation.h"
#include "engine/key_search.h"
#include "tests/cli_runner.h"
#include "tests/real_files.h"
#include "tests/signature_samples.h"
#include "tests/test_support.h"

namespace {

using namespace testing_support;

const TDecryptionKey kOtherKey = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};

// Every entry below `root` with its content (a link: its target), to show that nothing changed.
std::string Utf8(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return {text.begin(), text.end()};
}

std::map<std::string, std::string> Snapshot(const std::string& root) {
  std::map<std::string, std::string> entries;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(std::u8string(root.begin(), root.end()))) {
    const std::string path = Utf8(entry.path());
    const std::string name = path.substr(root.size());
    if (entry.is_symlink()) {
      entries[name] = "-> " + Utf8(std::filesystem::read_symlink(entry.path()));
    } else if (entry.is_regular_file()) {
      entries[name] = ReadFile(path);
    } else {
      entries[name] = "(folder)";
    }
  }
  return entries;
}

std::vector<std::string> SortedLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::sort(lines.begin(), lines.end());
  return lines;
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class Recovery : public ::testing::Test {
 protected:
  // `plain` encrypted with `key` as tree/NAME.zonk; returns that path.
  std::string Encrypt(const std::string& name, const std::string& plain, const TDecryptionKey& with = kKey) {
    const std::string path = dir / ("tree/" + name + ".zonk");
    MakeDirs(TextOf(PathOf(path).parent_path()));
    WriteFile(path, Xor(plain, with));
    return path;
  }
  TempDir dir;
  const std::string key = KeyText(kKey);
};

TEST_F(Recovery, TheSummaryCountsVerdictsAndAMismatchKeepsItsFileNamesItAndEndsWithThree) {
  Encrypt("a.png", PngLike(100, 1));
  Encrypt("sub/b.png", PngLike(200, 2));
  Encrypt("c.txt", "words");
  const std::string bad = Encrypt("d.png", PngLike(300, 3), kOtherKey);
  const Outcome run = RunCli({"--key", key, "--delete-encrypted", dir / "tree"});
  EXPECT_EQ(run.exit_code, 3) << run.err;
  EXPECT_TRUE(Contains(run.err, "Summary: 3 decrypted (2 verified, 1 unchecked), 1 mismatched, 0 failed, 0 skipped\n"))
      << run.err;
  EXPECT_TRUE(Contains(run.err, "check failed: " + dir / "tree/d.png.zonk does not decrypt to a PNG file"))
      << run.err;
  // A typed key is not proven: a verified file is deleted only while no mismatch has been met,
  // and the walk's order decides which came first.
  const bool a_before_d = run.out.find(dir / "tree/a.png.zonk") < run.out.find(dir / "tree/d.png.zonk");
  EXPECT_EQ(Exists(dir / "tree/a.png.zonk"), !a_before_d);
  EXPECT_EQ(ReadFile(dir / "tree/a.png"), PngLike(100, 1));
  // The mismatched file: decrypted, but its only way back stays, and its block has no deletion line.
  EXPECT_EQ(ReadFile(bad), Xor(PngLike(300, 3), kOtherKey));
  const std::string shown = dir / "tree/d.png";
  // Its block says the check failed and what to do, never that it succeeded.
  EXPECT_TRUE(Contains(run.out, "Encrypted file: " + shown + ".zonk\nDecrypted file: " + shown +
                                    "\nStatus: Check failed! The decrypted file does not hold what a PNG file holds ("))
      << run.out;
  EXPECT_TRUE(Contains(run.out, "the encrypted file is kept. Check the key")) << run.out;
  const std::size_t block = run.out.find("Encrypted file: " + shown + ".zonk\n");
  EXPECT_EQ(run.out.substr(block, run.out.find("\n\n", block) - block).find("Successfully processed!"), std::string::npos)
      << run.out;

  std::filesystem::remove(bad);
  const Outcome clean = RunCli({"--key", key, dir / "tree"});
  EXPECT_EQ(clean.exit_code, 0) << clean.err;
}

TEST_F(Recovery, TheReportHasOneJsonLinePerEncryptedFileMet) {
  Encrypt("a.png", PngLike(100));
  Encrypt("blocked.txt", "x");
  MakeDirs(dir / "tree/blocked.txt");  // the output cannot be created
  Encrypt("bad.png", PngLike(100), kOtherKey);
  const std::string report = dir / "report.jsonl";
  const Outcome run = RunCli({"--key", key, "--report", report, dir / "tree"});
  EXPECT_EQ(run.exit_code, 3) << run.err;
  // Windows paths hold backslashes, which JSON escapes.
  std::string t;
  for (const char c : dir / "tree/") t += c == '\\' ? std::string("\\\\") : std::string(1, c);
  const auto line = [&](const std::string& name, const std::string& rest) {
    return "{\"encrypted\":\"" + t + name + ".zonk\",\"output\":\"" + t + name + "\"," + rest + "}";
  };
  std::vector<std::string> expected = {
      line("a.png", "\"outcome\":\"decrypted\",\"bytes\":" + std::to_string(PngLike(100).size()) + ",\"check\":\"verified\",\"signature\":\"PNG\""),
      line("bad.png", "\"outcome\":\"decrypted\",\"bytes\":" + std::to_string(PngLike(100).size()) + ",\"check\":\"mismatch\",\"signature\":\"PNG\""),
      line("blocked.txt", "\"outcome\":\"output-not-created\",\"bytes\":0,\"check\":null,\"signature\":null"),
  };
  std::sort(expected.begin(), expected.end());
  const std::string raw = ReadFile(report);
  EXPECT_TRUE(raw.ends_with("}\n")) << raw;
  EXPECT_EQ(SortedLines(raw), expected);
}

// The report may never take the place of a file the run reads or restores, nor of the log.
TEST_F(Recovery, TheReportFileFollowsTheRulesOfTheLogFile) {
  const std::string a = Encrypt("a.txt", "alpha");
  WriteFile(dir / "kept.jsonl", "earlier report");
  std::filesystem::permissions(dir / "kept.jsonl", std::filesystem::perms::owner_write | std::filesystem::perms::group_write |
                                                     std::filesystem::perms::others_write,
                               std::filesystem::perm_options::remove);
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    int exit_code;
  };
  const Case cases[] = {
      {"an empty name", {"--report", ""}, 2},
      {"an encrypted file", {"--report", a}, 2},
      {"the log file", {"--report", dir / "same.txt", "--log", dir / "same.txt"}, 2},
      {"a folder", {"--report", dir / "tree"}, 2},
      {"a read-only report", {"--report", dir / "kept.jsonl"}, 3},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments = {"--key", key};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    arguments.push_back(dir / "tree");
    const Outcome run = RunCli(arguments);
    EXPECT_EQ(run.exit_code, c.exit_code) << c.what << ": " << run.err;
    EXPECT_FALSE(Exists(dir / "tree/a.txt")) << c.what;
  }
  EXPECT_EQ(ReadFile(a), Xor("alpha"));
  EXPECT_EQ(ReadFile(dir / "kept.jsonl"), "earlier report");

  // Held from the start: an output of the report's name is not created.
  const std::string b = Encrypt("b.txt", "beta");
  const Outcome run = RunCli({"--key", key, "--delete-encrypted", "--report", dir / "tree/b.txt", dir / "tree"});
  EXPECT_EQ(run.exit_code, 3) << run.err;
  EXPECT_EQ(ReadFile(b), Xor("beta"));
  EXPECT_TRUE(Contains(ReadFile(dir / "tree/b.txt"), "\"outcome\":\"output-not-created\""));
}

TEST_F(Recovery, NoOverwriteLeavesEveryExistingOutputAndCountsItSkipped) {
  const std::string a = Encrypt("a.txt", "restored from the encrypted file");
  WriteFile(dir / "tree/a.txt", "restored from backup and edited since");
  Encrypt("b.txt", "beta");
  const Outcome run = RunCli({"--key", key, "--no-overwrite", "--delete-encrypted", dir / "tree"});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(ReadFile(dir / "tree/a.txt"), "restored from backup and edited since");
  EXPECT_EQ(ReadFile(a), Xor("restored from the encrypted file"));
  EXPECT_EQ(ReadFile(dir / "tree/b.txt"), "beta");
  EXPECT_TRUE(Contains(run.err, "skipped, output exists: " + dir / "tree/a.txt\n")) << run.err;
  EXPECT_TRUE(Contains(run.err, "Summary: 1 decrypted (0 verified, 1 unchecked), 0 mismatched, 0 failed, 1 skipped"))
      << run.err;
  EXPECT_FALSE(Contains(run.out, "a.txt")) << run.out;

  // A rerun does only what is left: nothing.
  const auto before = Snapshot(dir / "tree");
  const Outcome again = RunCli({"--key", key, "--no-overwrite", dir / "tree"});
  EXPECT_EQ(again.exit_code, 0) << again.err;
  EXPECT_EQ(Snapshot(dir / "tree"), before);
  EXPECT_EQ(again.out, "Finished!\n");
}

struct TTreeFile {
  std::string name;  // below tree/, without .zonk
  std::string plain;
  bool random = false;  // content replaced by random bytes (not encrypted from `plain`)
};

std::vector<TTreeFile> Pngs(std::size_t count, const std::string& prefix = "p") {
  std::vector<TTreeFile> files;
  for (std::size_t i = 0; i < count; ++i) {
    files.push_back({"pngs/d" + std::to_string(i % 7) + "/" + prefix + std::to_string(i) + ".png",
                     PngLike(500 + i, static_cast<unsigned>(i))});
  }
  return files;
}

std::vector<TTreeFile> Samples(const std::string& sample, std::size_t count) {
  std::vector<TTreeFile> files;
  const std::string& content = SignatureSample(sample).content;
  for (std::size_t i = 0; i < count; ++i) {
    files.push_back({"docs/" + std::to_string(i) + "-" + sample, content + Bytes(i + 1, static_cast<unsigned>(i + 7))});
  }
  return files;
}

std::vector<TTreeFile> RandomFiles(const std::string& extension, std::size_t count) {
  std::vector<TTreeFile> files;
  for (std::size_t i = 0; i < count; ++i) {
    files.push_back({"other/" + std::to_string(i % 30) + "/r" + std::to_string(i) + "." + extension,
                     Bytes(700, static_cast<unsigned>(1000 + i)), true});
  }
  return files;
}

std::vector<TTreeFile> Join(std::initializer_list<std::vector<TTreeFile>> parts) {
  std::vector<TTreeFile> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

TEST_F(Recovery, FindKeyLearnsTheKeyFromTheEncryptedFilesOrSaysWhatWouldSettleIt) {
  struct Case {
    const char* what;
    std::vector<TTreeFile> files;
    bool key_found;
    int exit_code;
    const char* in_stderr;
    std::vector<std::string> paths = {"tree"};  // below dir, in the order given
  };
  // Every file is read before the key is chosen, whichever folder comes first.
  const std::vector<std::string> contradicting_first = {"tree/other", "tree/pngs"};
  const Case cases[] = {
      {"only PNGs", Pngs(5), true, 0, "agree (5 PNG)"},
      {"office documents",
       Join({Samples("office.docx", 3), Samples("office.xlsx", 2), Samples("v13.pdf", 2), Samples("sheet.xls", 1)}),
       true, 0, "0 contradict it"},
      {"one PNG among thousands of files of unknown types", Join({RandomFiles("dat", 3000), Pngs(1)}), true, 0,
       "1 of 1 encrypted files read agree (1 PNG)"},
      // The contradicting file is named, and its decryption then fails the check.
      {"a random-content PNG among forty real ones", Join({Pngs(40), RandomFiles("png", 1)}), true, 3,
       "1 contradict it\n  contradicts the key: ", contradicting_first},
      {"five random-content PNGs among forty", Join({Pngs(40), RandomFiles("png", 5)}), true, 3, "5 contradict it\n",
       contradicting_first},
      {"no usable type", Join({RandomFiles("dat", 40), RandomFiles("txt", 40)}), false, 1,
       "no key could be confirmed from the 0 encrypted files read: together they do not test every key byte; an "
       "encrypted .png, "},
      {"PNGs that cannot settle it", Join({RandomFiles("png", 3), RandomFiles("jpg", 3)}), false, 1,
       "no key could be confirmed from the 6 encrypted files read: together they do not test every key byte; an "
       "encrypted .docx, "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(dir / "tree");
    for (const TTreeFile& f : c.files) {
      const std::string path = Encrypt(f.name, f.plain);
      if (f.random) WriteFile(path, f.plain);
    }
    std::vector<std::string> arguments = {"--find-key"};
    for (const std::string& path : c.paths) arguments.push_back(dir / path);
    const Outcome run = RunCli(arguments);
    EXPECT_EQ(run.exit_code, c.exit_code) << run.err.substr(0, 2000);
    EXPECT_TRUE(Contains(run.err, c.in_stderr)) << run.err.substr(0, 2000);
    EXPECT_EQ(Contains(run.err, "Encryption key: " + key + "\n"), c.key_found) << run.err.substr(0, 2000);
    EXPECT_EQ(Contains(run.err, "Encryption key: "), c.key_found) << "never a wrong key";
    const TTreeFile& last = c.files.back();
    if (c.key_found) {
      EXPECT_EQ(ReadFile(dir / ("tree/" + last.name)), last.random ? Xor(last.plain) : last.plain);
    } else {
      EXPECT_FALSE(Exists(dir / ("tree/" + last.name)));
      EXPECT_TRUE(run.out.empty()) << run.out.substr(0, 500);
    }
  }
}

// Debian's text files alone: the key their bytes support is shown with its evidence and sample
// lines, used only with --accept-unproven-key, and then no encrypted file is deleted and every
// report line says the key is unproven.
TEST_F(Recovery, TextFilesAloneOfferAnUnprovenKeyUsedOnlyWhenAccepted) {
  std::vector<std::pair<std::string, std::string>> texts;  // name below tree/, content
  for (const auto& path : RealFiles("txt", 40)) {
    const std::vector<std::uint8_t> bytes = ReadRealFile(path, "txt");
    if (bytes.size() < 1024 || texts.size() == 6) continue;
    texts.emplace_back("notes/t" + std::to_string(texts.size()) + ".txt", std::string(bytes.begin(), bytes.end()));
  }
  if (texts.empty()) GTEST_SKIP() << "none of Debian's text files are on this system";
  for (const auto& [name, plain] : texts) Encrypt(name, plain);
  const std::string unproven = "Unproven key from text: " + key + "\n";

  const auto before = Snapshot(dir / "tree");
  const Outcome refused = RunCli({"--find-key", dir / "tree"});
  EXPECT_EQ(refused.exit_code, 1) << refused.err;
  EXPECT_TRUE(Contains(refused.err, unproven)) << refused.err;
  EXPECT_TRUE(Contains(refused.err, "Key evidence: " + std::to_string(texts.size()) + " text files, ")) << refused.err;
  EXPECT_TRUE(Contains(refused.err, "use it with --accept-unproven-key")) << refused.err;
  EXPECT_FALSE(Contains(refused.err, "Encryption key: ")) << refused.err;
  const Outcome looked = RunCli({"--find-key", "--dry-run", dir / "tree"});
  EXPECT_EQ(looked.exit_code, 0) << looked.err;
  EXPECT_TRUE(Contains(looked.err, unproven)) << looked.err;
  EXPECT_TRUE(Contains(looked.out, dir / "tree/notes/t0.txt.zonk")) << looked.out;
  EXPECT_EQ(Snapshot(dir / "tree"), before) << "nothing written without the option";

  const std::string report = dir / "report.jsonl";
  const Outcome run =
      RunCli({"--find-key", "--accept-unproven-key", "--delete-encrypted", "--report", report, dir / "tree"});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_TRUE(Contains(run.err, "--delete-encrypted is not followed: the key is unproven")) << run.err;
  for (const auto& [name, plain] : texts) {
    EXPECT_EQ(ReadFile(dir / ("tree/" + name)), plain) << name;
    EXPECT_TRUE(Exists(dir / ("tree/" + name + ".zonk"))) << name << ": the encrypted file must be kept";
  }
  const std::vector<std::string> lines = SortedLines(ReadFile(report));
  EXPECT_EQ(lines.size(), texts.size());
  for (const std::string& line : lines) EXPECT_TRUE(Contains(line, ",\"key\":\"unproven\"}")) << line;
}

TEST_F(Recovery, FindKeyReadsEveryFileBeforeItChooses) {
  for (const TTreeFile& f : Pngs(300)) Encrypt(f.name, f.plain);
  const Outcome run = RunCli({"--find-key", "--dry-run", dir / "tree"});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_TRUE(Contains(run.err, "Key evidence: 300 of 300 encrypted files read agree (300 PNG)")) << run.err;
}

// Planted, mislabelled and damaged files beside the victim's: the victim's key (or a refusal that
// names both keys), never the planted one, and with --delete-encrypted every contradicting file
// is named and kept.
TEST_F(Recovery, FindKeyNamesAndKeepsTheFilesThatContradictIt) {
  const TDecryptionKey near_key = {0x3A, 0x91, 0x00, 0xFF, 0x5C, 0x17, 0xE4, 0x69};  // byte 7 off
  struct TFile {
    std::string name;  // below tree/, without .zonk
    std::string plain;
    TDecryptionKey with = kKey;
    bool noise = false;  // content random bytes, not encrypted from `plain`
  };
  const auto pngs = [](std::size_t count, const std::string& folder, const TDecryptionKey& with, unsigned seed) {
    std::vector<TFile> files;
    for (std::size_t i = 0; i < count; ++i)
      files.push_back({folder + "/p" + std::to_string(i) + ".png", PngLike(400 + 8 * i, seed + static_cast<unsigned>(i)), with});
    return files;
  };
  const auto office = [](const std::vector<std::string>& samples) {
    std::vector<TFile> files;
    for (const std::string& sample : samples) files.push_back({"docs/" + sample, SignatureSample(sample).content});
    return files;
  };
  const auto texts = [](std::size_t count) {
    std::vector<TFile> files;
    for (std::size_t i = 0; i < count; ++i) files.push_back({"notes/n" + std::to_string(i) + ".txt", "note " + std::to_string(i)});
    return files;
  };
  const auto join = [](std::initializer_list<std::vector<TFile>> parts) {
    std::vector<TFile> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
  };
  struct Case {
    const char* what;
    std::vector<TFile> files;
    std::size_t contradicting;  // files not of kKey: named and kept when the key is found
    bool may_refuse = false;    // a refusal naming both keys is as right as the key
  };
  const Case cases[] = {
      {"seven PNGs, five office documents and a file of noise named .png",
       join({pngs(7, "img", kKey, 1),
             office({"office.docx", "office.xlsx", "office.pptx", "office.odt", "deflated.zip"}),
             {{"img/noise.png", Bytes(900, 4242), kKey, true}}}),
       1},
      {"twenty PNGs and two planted PNGs of another key",
       join({pngs(20, "img", kKey, 1), pngs(2, "aaa", kOtherKey, 700)}), 2},
      {"a share of only DOCX, XLSX and PDF files", office({"office.docx", "office.xlsx", "v13.pdf", "v20.pdf"}), 0},
      {"32 planted PNGs of a near key in the folder walked first, 80 victim files",
       join({pngs(32, "aaa", near_key, 900), pngs(40, "img", kKey, 1),
             office({"office.docx", "office.xlsx", "office.pptx", "v13.pdf", "v20.pdf"}), texts(35)}),
       32, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(dir / "tree");
    for (const TFile& f : c.files) {
      const std::string path = Encrypt(f.name, f.plain, f.with);
      if (f.noise) WriteFile(path, f.plain);
    }
    MakeDirs(dir / "tree/aaa");
    const Outcome run = RunCli({"--find-key", "--delete-encrypted", dir / "tree/aaa", dir / "tree"});
    EXPECT_FALSE(Contains(run.err, "Encryption key: " + KeyText(near_key))) << run.err.substr(0, 3000);
    EXPECT_FALSE(Contains(run.err, "Encryption key: " + KeyText(kOtherKey))) << run.err.substr(0, 3000);
    if (!Contains(run.err, "Encryption key: " + key + "\n")) {
      EXPECT_TRUE(c.may_refuse) << run.err.substr(0, 3000);
      EXPECT_EQ(run.exit_code, 1);
      EXPECT_TRUE(Contains(run.err, "key " + key + ": ")) << run.err.substr(0, 3000);
      EXPECT_TRUE(Contains(run.err, "key " + KeyText(near_key) + ": 32 files")) << run.err.substr(0, 3000);
      for (const TFile& f : c.files) EXPECT_TRUE(Exists(dir / ("tree/" + f.name + ".zonk"))) << f.name;
      continue;
    }
    EXPECT_TRUE(Contains(run.err, "; " + std::to_string(c.contradicting) + " contradict it\n")) << run.err.substr(0, 3000);
    for (const TFile& f : c.files) {
      const std::string encrypted = dir / ("tree/" + f.name + ".zonk");
      if (f.with == kKey && !f.noise) {
        EXPECT_EQ(ReadFile(dir / ("tree/" + f.name)), f.plain) << f.name;
        continue;
      }
      EXPECT_TRUE(Exists(encrypted)) << f.name << " contradicts the key and must be kept";
      if (c.contradicting <= kNamedFilesCap) {
        EXPECT_TRUE(Contains(run.err, "  contradicts the key: " + encrypted + "\n")) << f.name;
      }
    }
  }
}

TEST_F(Recovery, ADryRunPrintsTheKeyAndTheFilesButWritesNothing) {
  std::vector<std::string> encrypted;
  for (const TTreeFile& f : Pngs(4)) encrypted.push_back(Encrypt(f.name, f.plain));
  encrypted.push_back(Encrypt("notes.txt", "words"));
  const std::string original = dir / "tree/pair.bin";
  WriteFile(original, Bytes(1000));
  encrypted.push_back(Encrypt("pair.bin", Bytes(1000)));
  std::sort(encrypted.begin(), encrypted.end());
  std::string listed;
  for (const std::string& path : encrypted) listed += path + "\n";

  const auto before = Snapshot(dir.path());
  const std::vector<std::string> key_options[] = {
      {"--find-key"}, {"--key", key, "--delete-encrypted"}, {"--pair", original, original + ".zonk"}};
  for (const auto& key_option : key_options) {
    SCOPED_TRACE(key_option.front());
    std::vector<std::string> arguments = key_option;
    arguments.insert(arguments.end(), {"--dry-run", dir / "tree"});
    const Outcome run = RunCli(arguments);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_TRUE(Contains(run.err, "Encryption key: " + key + "\n")) << run.err;
    EXPECT_TRUE(Contains(run.err, "Dry run: 6 encrypted files would be decrypted")) << run.err;
    std::string sorted;
    for (const std::string& line : SortedLines(run.out)) sorted += line + "\n";
    EXPECT_EQ(sorted, listed);
    EXPECT_EQ(Snapshot(dir.path()), before);
  }
  EXPECT_EQ(RunCli({"--key", key, "--dry-run", "--log", dir / "log.txt", dir / "tree"}).exit_code, 2);
  EXPECT_EQ(RunCli({"--key", key, "--dry-run", "--report", dir / "r.jsonl", dir / "tree"}).exit_code, 2);
  EXPECT_EQ(Snapshot(dir.path()), before);
}

}  // namespace

namespace {

// "prefix" + number + "suffix", built by appending (GCC 12 at -O3 warns falsely about a literal
// joined to a std::string).
std::string Numbered(const char* prefix, int number, const char* suffix) {
  std::string text(prefix);
  text.append(std::to_string(number)).append(suffix);
  return text;
}

// What one run over dir/tree shows and leaves: its output, its --log and --report, the tree.
struct Seen {
  Outcome run;
  std::string log, report;
  std::map<std::string, std::string> tree;
};

Seen RunOver(const TempDir& dir, const std::vector<std::string>& arguments) {
  Seen seen;
  seen.run = RunCli(arguments);
  seen.log = ReadFile(dir / "log.txt");
  seen.report = ReadFile(dir / "report.jsonl");
  seen.tree = Snapshot(dir / "tree");
  return seen;
}

void ExpectSame(const Seen& eight, const Seen& one) {
  EXPECT_EQ(eight.run.exit_code, one.run.exit_code);
  EXPECT_EQ(eight.run.out, one.run.out);
  EXPECT_EQ(eight.run.err, one.run.err);
  EXPECT_EQ(eight.log, one.log);
  EXPECT_EQ(eight.report, one.report);
  EXPECT_TRUE(eight.tree == one.tree) << "the files left differ";
}

// Several workers change nothing a user sees: the log on standard output and in --log, the
// report, the messages and the summary, the exit code and what is left on disk are the same
// byte for byte as with one, deletions after a mismatch with an unproven key included.
TEST_F(Recovery, TheLogReportAndFilesAreTheSameForOneWorkerAndForEight) {
  const auto make = [&] {
    ClearFolder(dir.path());
    for (int i = 0; i < 24; ++i) {
      Encrypt(Numbered("p", i, ".png"), PngLike(500 + 37 * static_cast<std::size_t>(i), static_cast<unsigned>(i)));
    }
    // No PNG: a mismatch, after which nothing is deleted; its name sorts between the others, for
    // file systems that list in name order.
    Encrypt("pm.png", Bytes(300000));
    for (int i = 0; i < 24; ++i) Encrypt(Numbered("q", i, ".png"), PngLike(700, static_cast<unsigned>(i + 50)));
    for (int i = 0; i < 30; ++i) Encrypt(Numbered("deep/er/t", i, ".txt"), Bytes(static_cast<std::size_t>(i) * 1500));
    Encrypt("blocked.txt", "alpha");
    MakeDirs(dir / "tree/blocked.txt");  // a folder where the output would go
  };
  const auto run = [&](const char* jobs) {
    make();
    return RunOver(dir, {"--key", key, "--delete-encrypted", "--jobs", jobs, "--log", dir / "log.txt", "--report",
                         dir / "report.jsonl", dir / "tree"});
  };
  const Seen one = run("1");
  EXPECT_EQ(one.run.exit_code, 3) << one.run.err;
  EXPECT_TRUE(Contains(one.log, "Deleted encrypted file: ")) << "files before the mismatch are deleted";
  EXPECT_TRUE(Contains(one.run.err, "no more encrypted files are deleted")) << one.run.err;
  ExpectSame(run("8"), one);
}

// A tree reached twice, with folders where a file has a sibling encrypted twice: the first pass
// restores x.png and deletes x.png.zonk, then x.png.zonk.zonk makes a new x.png.zonk, which the
// file system tends to give the number the deleted file had (the next file it makes). The second
// pass must not take that new file for the one it met before: x.png, whose encrypted file is gone,
// keeps the first file's data. Whatever the number of workers, what a user sees and what stays on
// disk is the same.
TEST_F(Recovery, AFileGivenTheNumberOfOneDeletedInTheRunNeverReplacesThatFilesOutput) {
  constexpr int kPairs = 40;
  const auto first = [](int i) { return PngLike(600 + 13 * static_cast<std::size_t>(i), static_cast<unsigned>(i)); };
  const auto second = [](int i) { return PngLike(900, static_cast<unsigned>(i + 1000)); };
  const auto make = [&] {
    ClearFolder(dir.path());
    for (int i = 0; i < kPairs; ++i) {
      Encrypt(Numbered("d", i, "/x.png"), first(i));
      Encrypt(Numbered("d", i, "/x.png.zonk"), Xor(second(i)));
    }
    const std::string plain = PngLike(2000, 7);
    WriteFile(dir / "pair.png", plain);
    WriteFile(dir / "pair.png.zonk", Xor(plain));
  };
  struct Case {
    const char* label;
    std::vector<std::string> key;
  };
  const Case cases[] = {{"--key", {"--key", key}}, {"--pair", {"--pair", dir / "pair.png.zonk", dir / "pair.png"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const auto run = [&](const char* jobs) {
      make();
      std::vector<std::string> arguments = c.key;
      for (const std::string& more : {std::string("--delete-encrypted"), std::string("--jobs"), std::string(jobs),
                                      std::string("--log"), dir / "log.txt", std::string("--report"),
                                      dir / "report.jsonl", dir / "tree", dir / "tree"}) {
        arguments.push_back(more);
      }
      return RunOver(dir, arguments);
    };
    const Seen one = run("1");
    for (int i = 0; i < kPairs; ++i) {
      const std::string name = Numbered("d", i, "/x.png");
      ASSERT_EQ(one.tree.count(Native("/" + name)), 1u) << name;
      EXPECT_EQ(one.tree.at(Native("/" + name)), first(i)) << name << " lost the first file's data";
      // The second file's data is still there, encrypted once or twice.
      const auto once = one.tree.find(Native("/" + name + ".zonk"));
      const auto twice = one.tree.find(Native("/" + name + ".zonk.zonk"));
      EXPECT_TRUE((once != one.tree.end() && once->second == Xor(second(i))) ||
                  (twice != one.tree.end() && twice->second == Xor(Xor(second(i)))))
          << name << " lost the second file's data";
    }
    ExpectSame(run("8"), one);
  }
}

TEST_F(Recovery, JobsTakesANumberFromOneTo64) {
  Encrypt("a.txt", "alpha");
  for (const char* jobs : {"0", "65", "x", "", "-1", "1.5", "007"}) {
    const Outcome run = RunCli({"--key", key, "--jobs", jobs, dir / "tree"});
    EXPECT_EQ(run.exit_code, 2) << "--jobs \"" << jobs << "\": " << run.err;
  }
  for (const char* jobs : {"1", "64"}) {
    const Outcome run = RunCli({"--key", key, "--jobs", jobs, dir / "tree"});
    EXPECT_EQ(run.exit_code, 0) << "--jobs " << jobs << ": " << run.err;
  }
}

}  // namespace
