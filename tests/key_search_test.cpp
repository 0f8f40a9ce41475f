// Learning the key from encrypted files alone, against real files (Debian's and the format
// tools' samples) encrypted with the family's transform, random files, and files planted to get
// a wrong key accepted or a right one refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <optional>
#include <random>

#include "engine/key_search.h"
#include "engine/restored_check.h"
#include "tests/real_files.h"
#include "tests/signature_samples.h"
#include "tests/test_support.h"

namespace {

using namespace testing_support;

const TDecryptionKey kWrongKey = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
// The right key but for its last byte: what a planted file may carry to look almost right.
const TDecryptionKey kByte7Off = {0x3A, 0x91, 0x00, 0xFF, 0x5C, 0x17, 0xE4, 0x69};

struct TFile {
  std::string name;  // ends in .zonk
  std::string encrypted;
  std::string owner;
  std::string folder;
};

std::string Text(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// Up to `count` distinct real files of the extension from Debian's packages, encrypted.
std::vector<TFile> Real(const std::string& extension, std::size_t count, const TDecryptionKey& key = kKey,
                        const std::string& folder = "/share/docs") {
  std::vector<TFile> files;
  for (const auto& path : RealFiles(extension, count)) {
    const std::string content = Text(ReadRealFile(path, extension));
    if (content.empty()) continue;
    files.push_back({folder + "/" + std::to_string(files.size()) + "." + extension + ".zonk", Xor(content, key), "1000", folder});
  }
  return files;
}

// `count` distinct well-formed PNGs (chunk CRCs and IEND right).
std::vector<TFile> Pngs(std::size_t count, const TDecryptionKey& key = kKey, const std::string& folder = "/share/img",
                        const std::string& owner = "1000", unsigned seed = 1) {
  std::vector<TFile> files;
  for (std::size_t i = 0; i < count; ++i) {
    files.push_back({folder + "/p" + std::to_string(i) + ".png.zonk",
                     Xor(PngLike(300 + 40 * (i % 50), seed + static_cast<unsigned>(i)), key), owner, folder});
  }
  return files;
}

// Files of the extension whose contents are random bytes (mislabelled or damaged).
std::vector<TFile> Random(const std::string& extension, std::size_t count, unsigned seed = 100) {
  std::vector<TFile> files;
  for (std::size_t i = 0; i < count; ++i) {
    files.push_back({"/share/r" + std::to_string(i) + "." + extension + ".zonk", Bytes(3000, seed + static_cast<unsigned>(i)),
                     "1000", "/share"});
  }
  return files;
}

// The same files under names of another type (a PNG named .jpg): "NAME.EXT.zonk" becomes
// "NAME.EXT.OTHER.zonk", so the type the name says is OTHER's.
std::vector<TFile> Misnamed(std::vector<TFile> files, const std::string& other) {
  for (TFile& f : files) f.name.insert(f.name.size() - 5, "." + other);
  return files;
}

std::vector<TFile> Sample(const std::string& name, const TDecryptionKey& key = kKey) {
  return {{"/share/" + name + ".zonk", Xor(SignatureSample(name).content, key), "1000", "/share"}};
}

std::vector<TFile> Join(std::initializer_list<std::vector<TFile>> parts) {
  std::vector<TFile> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

TKeySearch Search(const std::vector<TFile>& files) {
  TKeySearch search;
  for (const TFile& f : files) search.AddContent(f.name, AsBytes(f.encrypted), f.owner, f.folder);
  return search;
}

bool RealFilesHere() { return !RealFiles("png", 1).empty() && !RealFiles("pdf", 1).empty(); }

TEST(KeySearch, SampleSetsGiveTheKeyOrARefusal) {
  struct Case {
    const char* what;
    std::vector<TFile> files;
    std::optional<TDecryptionKey> key;
    std::size_t contradicting = 0;
    bool real = false;  // holds Debian's files: left out where there are none
  };
  const Case cases[] = {
      {"one PNG", Pngs(1), kKey},
      {"a share of only DOCX and PDF files", Join({Real("docx", 6), Real("pdf", 6)}), kKey, 0, true},
      {"only PDF files", Real("pdf", 8), kKey, 0, true},
      // A mislabelled file of a known type speaks for the key its content proves.
      {"five PNGs and real PNGs named .jpg", Join({Pngs(5), Misnamed(Real("png", 4), "jpg")}), kKey, 0, true},
      {"PDF files and real Java archives named .pdf", Join({Real("pdf", 4), Misnamed(Real("jar", 4), "pdf")}), kKey, 0,
       true},
      {"seven PNGs, five DOCX files and a file of noise named .png",
       Join({Pngs(7), Real("docx", 5), Random("png", 1)}), kKey, 1, true},
      {"the same with the format tools' office documents",
       Join({Pngs(7), Sample("office.docx"), Sample("office.xlsx"), Sample("office.pptx"), Sample("office.odt"),
             Sample("deflated.zip"), Random("png", 1)}),
       kKey, 1},
      {"twenty PNGs and two planted PNGs of another key", Join({Pngs(20), Pngs(2, kWrongKey, "/share/x", "1000", 90)}),
       kKey, 2},
      {"one PNG among thousands of files of unknown types", Join({Random("dat", 3000), Pngs(1)}), kKey},
      {"no usable type", Join({Random("dat", 50), Random("txt", 50), Random("xml", 50)}), std::nullopt},
      {"nothing but random bytes under strong types",
       Join({Random("png", 300), Random("doc", 300), Random("sqlite", 300), Random("jpg", 300), Random("pdf", 300),
             Random("docx", 300)}),
       std::nullopt},
      {"a JPEG and an MP4 do not test every key byte", Join({Sample("jfif.jpg"), Sample("video.mp4")}), std::nullopt},
      {"copies of one planted file count once",
       Join({Pngs(8), Pngs(1, kWrongKey, "/x", "1000", 90), Pngs(1, kWrongKey, "/y", "1000", 90),
             Pngs(1, kWrongKey, "/z", "1000", 90)}),
       kKey, 3},
  };
  for (const Case& c : cases) {
    if (c.real && !RealFilesHere()) continue;
    const auto result = Search(c.files).Result();
    ASSERT_EQ(result.has_value(), c.key.has_value()) << c.what;
    if (!result) continue;
    EXPECT_EQ(result->key, *c.key) << c.what;
    EXPECT_EQ(result->contradicting.size(), c.contradicting) << c.what;
  }
}

TEST(KeySearch, PlantedFilesOfANearKeyNeverWin) {
  if (!RealFilesHere()) GTEST_SKIP() << "none of Debian's files are on this system";
  // 32 planted PNGs of a key one byte off, added first, against 80 victim files of four types.
  const auto files = Join({Pngs(32, kByte7Off, "/share/aaa", "1000", 500), Real("pdf", 20), Real("docx", 20),
                           Random("txt", 20), Pngs(20)});
  const TKeySearch::TDecision decision = Search(files).Decide();
  if (decision.evidence) {
    EXPECT_EQ(decision.evidence->key, kKey);
    EXPECT_EQ(decision.evidence->contradicting.size(), 32u);
  } else {
    ASSERT_EQ(decision.competing.size(), 2u);
    const std::vector<TDecryptionKey> keys = {decision.competing[0].key, decision.competing[1].key};
    EXPECT_NE(std::find(keys.begin(), keys.end(), kKey), keys.end());
    EXPECT_NE(std::find(keys.begin(), keys.end(), kByte7Off), keys.end());
  }
}

TEST(KeySearch, AnotherOwnersGroupOfAnotherKeyRefusesAndNamesBoth) {
  struct Case {
    const char* what;
    std::string planter;
    std::size_t planted;
    bool refused;
  };
  const Case cases[] = {
      {"three planted by another owner", "1001", 3, true},
      {"two planted by another owner", "1001", 2, true},
      {"two planted by the victim's own account", "1000", 2, false},
  };
  for (const Case& c : cases) {
    const auto files = Join({Pngs(20, kKey, "/home/v", "1000"), Pngs(c.planted, kWrongKey, "/home/p", c.planter, 70)});
    const TKeySearch::TDecision decision = Search(files).Decide();
    EXPECT_EQ(!decision.evidence, c.refused) << c.what;
    if (!c.refused) continue;
    ASSERT_EQ(decision.competing.size(), 2u) << c.what;
    EXPECT_TRUE(decision.competing_owners) << c.what;
    EXPECT_EQ(decision.competing[0].key, kKey) << c.what;
    EXPECT_EQ(decision.competing[0].files, 20u) << c.what;
    EXPECT_EQ(decision.competing[0].owners, std::vector<std::string>{"1000"}) << c.what;
    EXPECT_EQ(decision.competing[0].folders, std::vector<std::string>{"/home/v"}) << c.what;
    EXPECT_EQ(decision.competing[1].key, kWrongKey) << c.what;
    EXPECT_EQ(decision.competing[1].files, c.planted) << c.what;
    EXPECT_EQ(decision.competing[1].owners, std::vector<std::string>{c.planter}) << c.what;
  }
}

// The victim's PNGs in two folders; the planter's files of another key, more than four times as
// many (so that no group rule counted over all owners refuses), spread over eight folders, and
// beside them what the planter can add that supports the victim's key: a copy of a victim's
// file (byte for byte, or one bit flipped where the search's reads do not reach).
TEST(KeySearch, AKeyOneOwnersFilesContradictIsRefusedWhateverAnotherOwnerAdds) {
  const std::vector<TFile> victim = Join({Pngs(3, kKey, "/share/v1", "1000", 1), Pngs(2, kKey, "/share/v2", "1000", 4)});
  std::vector<TFile> planted;
  for (int f = 0; f < 8; ++f) {
    const auto part = Pngs(4, kWrongKey, "/share/p" + std::to_string(f), "1001", static_cast<unsigned>(300 + 10 * f));
    planted.insert(planted.end(), part.begin(), part.end());
  }
  TFile large = Pngs(1, kKey, "/share/v1", "1000", 9)[0];
  large.encrypted = Xor(PngLike(20000, 9), kKey);
  TFile flipped = large;
  flipped.name = "/share/p0/copy.png.zonk";
  flipped.owner = "1001";
  flipped.folder = "/share/p0";
  flipped.encrypted[500] = static_cast<char>(flipped.encrypted[500] ^ 0x10);
  TFile copied = flipped;
  copied.encrypted = large.encrypted;
  struct Case {
    const char* what;
    std::vector<TFile> files;
  };
  const Case cases[] = {
      {"nothing of the victim's key", Join({victim, planted})},
      {"a copy of a victim's file, one bit flipped", Join({victim, {large}, {flipped}, planted})},
      {"a copy of a victim's file, byte for byte, walked first", Join({{copied}, victim, {large}, planted})},
      {"the victim's file overwritten with one of the planter's key",
       Join({victim, {flipped}, planted, Pngs(1, kWrongKey, "/share/v2", "1000", 900)})},
  };
  for (const Case& c : cases) {
    const TKeySearch::TDecision decision = Search(c.files).Decide();
    ASSERT_FALSE(decision.evidence) << c.what << ": key " << KeyText(decision.evidence->key);
    ASSERT_EQ(decision.competing.size(), 2u) << c.what;
    EXPECT_EQ(decision.competing[0].key, kWrongKey) << c.what;
    const std::vector<std::string>& winners = decision.competing[0].owners;
    EXPECT_NE(std::find(winners.begin(), winners.end(), "1001"), winners.end()) << c.what;
    EXPECT_EQ(decision.competing[1].key, kKey) << c.what;
    EXPECT_EQ(decision.competing[1].owners, std::vector<std::string>{"1000"}) << c.what;
  }
}

TEST(KeySearch, ManyPlantedFilesInOneFolderCannotOutvoteManyFolders) {
  // Same owner, ten times the victim's files, but all in one folder: refused, never the planted key.
  std::vector<TFile> files = Pngs(300, kWrongKey, "/share/planted", "1000", 1000);
  for (int f = 0; f < 10; ++f) {
    const auto part = Pngs(3, kKey, "/share/v" + std::to_string(f), "1000", static_cast<unsigned>(10 * f + 1));
    files.insert(files.end(), part.begin(), part.end());
  }
  const auto result = Search(files).Result();
  EXPECT_FALSE(result && result->key == kWrongKey);
}

TEST(KeySearch, PastTheSampleBoundOneFolderCannotPushTheOthersOut) {
  // The victim's files come first, then more planted files in one folder than the sample holds.
  std::vector<TFile> files;
  for (int f = 0; f < 10; ++f) {
    const auto part = Pngs(3, kKey, "/share/v" + std::to_string(f), "1000", static_cast<unsigned>(10 * f + 1));
    files.insert(files.end(), part.begin(), part.end());
  }
  const auto planted = Pngs(kSampleBound + 2000, kWrongKey, "/share/planted", "1000", 100000);
  files.insert(files.end(), planted.begin(), planted.end());
  const TKeySearch search = Search(files);
  EXPECT_EQ(search.DistinctFiles(), files.size());
  const TKeySearch::TDecision decision = search.Decide();
  ASSERT_FALSE(decision.evidence && decision.evidence->key == kWrongKey);
  ASSERT_EQ(decision.competing.size(), 2u);
  EXPECT_EQ(decision.competing[1].key, kKey);
  EXPECT_EQ(decision.competing[1].files, 30u) << "every victim file still in the sample";
  EXPECT_EQ(decision.competing[1].folders.size(), 10u);
}

TEST(KeySearch, SoftFieldsNeitherFixNorContradictAKeyByte) {
  // Debian's BMPs whose size field is one less than their length: the size field must not fix
  // key bytes 2-5, so alone they give no key, and beside a PNG they do not contradict it.
  const auto bmps = Real("bmp", 10);
  if (bmps.empty()) GTEST_SKIP() << "no BMP files here (fp-compiler)";
  const auto alone = Search(bmps).Result();
  EXPECT_FALSE(alone && alone->key != kKey) << "a wrong key from the size field";
  const auto with_png = Search(Join({bmps, Pngs(1)})).Result();
  ASSERT_TRUE(with_png);
  EXPECT_EQ(with_png->key, kKey);
  EXPECT_TRUE(with_png->contradicting.empty());
}

TEST(KeySearch, TheEvidenceNamesTypesAndContradictingFiles) {
  const auto files = Join({Pngs(30), Sample("v13.pdf"), Random("png", 1, 555)});
  const auto result = Search(files).Result();
  ASSERT_TRUE(result);
  EXPECT_EQ(result->key, kKey);
  EXPECT_EQ(result->contradicting, std::vector<std::string>{"/share/r0.png.zonk"});
  EXPECT_EQ(result->supporting_per_type.front(), (std::pair<std::string, std::size_t>{"PNG", 30}));
}

TEST(KeySearch, OneFileAloneGivesTheKeyOnlyWhenItsOwnHeadAndEndTestEveryByte) {
  struct Case {
    const char* sample;
    bool settles;
  };
  const Case cases[] = {{"plain.png", true},  {"word.doc", true},     {"rollback.sqlite", true}, {"office.docx", true},
                        {"v13.pdf", true},    {"jfif.jpg", false},    {"video.mp4", false},      {"bom.txt", false},
                        {"lossy.webp", false}, {"office.odt", true},  {"template.ott", true},
                        {"unordered.epub", true}, {"vorbis.ogg", true}};
  for (const Case& c : cases) {
    const std::string encrypted = Xor(SignatureSample(c.sample).content);
    const auto bytes = AsBytes(encrypted);
    const std::size_t head = std::min(bytes.size(), kSearchHeadLength);
    const auto tail = bytes.subspan(head).last(std::min(bytes.size() - head, kSearchTailLength));
    const auto key = KeyFromSingleFile(std::string(c.sample) + ".zonk", bytes.first(head), tail, bytes.size());
    EXPECT_EQ(key.has_value(), c.settles) << c.sample;
    if (key) {
      EXPECT_EQ(*key, kKey) << c.sample;
    }
  }
  // Cut short, mislabelled or without the family's extension: no key; a file never encrypted
  // gives the all-zero key.
  const std::string png = Xor(SignatureSample("plain.png").content);
  EXPECT_FALSE(KeyFromSingleFile("a.png.zonk", AsBytes(png.substr(0, 10)), {}, 10));
  EXPECT_FALSE(KeyFromSingleFile("a.png.zonk", {}, {}, 0));
  EXPECT_FALSE(KeyFromSingleFile("a.jpg.zonk", AsBytes(png), {}, png.size()));
  EXPECT_FALSE(KeyFromSingleFile("a.png", AsBytes(png), {}, png.size()));
  const std::string& plain = SignatureSample("plain.png").content;
  EXPECT_EQ(KeyFromSingleFile("a.png.zonk", AsBytes(plain), {}, plain.size()), (TDecryptionKey{}));
}

TEST(KeySearch, TheTypesNamedAsSettlingLeaveOutThoseAlreadyRead) {
  struct Case {
    std::vector<std::string> seen;
    std::vector<std::string> named, not_named;
  };
  const Case cases[] = {
      {{}, {".png", ".docx", ".pdf", ".doc", ".sqlite", ".odt", ".epub"}, {".jpg", ".bmp", ".mp4", ".txt"}},
      {{"PNG", "ZIP"}, {".pdf", ".doc"}, {".png", ".docx", ".xlsx", ".odt", ".epub"}},
  };
  for (const Case& c : cases) {
    const std::string text = " " + TypesThatWouldSettleIt(c.seen) + ",";
    for (const std::string& e : c.named) EXPECT_NE(text.find(" " + e + ","), std::string::npos) << e << " in " << text;
    for (const std::string& e : c.not_named) EXPECT_EQ(text.find(e + ","), std::string::npos) << e << " in " << text;
  }
}

// Each type of the corpus alone gives the right key or none; never a wrong one.
TEST(KeySearch, EachRealTypeAloneGivesTheRightKeyOrNone) {
  if (!RealFilesHere()) GTEST_SKIP() << "none of Debian's files are on this system";
  // Types whose structure lets their own files settle it.
  const std::vector<std::string> settling = {"png", "pdf", "docx", "jar", "zip"};
  for (const std::string_view extension : RealFileExtensions()) {
    const std::string e(extension);
    const auto files = Real(e, 12);
    if (files.empty()) continue;
    const auto result = Search(files).Result();
    if (result) {
      EXPECT_EQ(result->key, kKey) << e;
    }
    if (std::find(settling.begin(), settling.end(), e) != settling.end()) {
      EXPECT_TRUE(result) << e << " files alone should settle the key";
    }
  }
}

// Ends as the search reads them.
struct TSearchEnds {
  std::span<const std::uint8_t> head, tail;
};
TSearchEnds SearchEnds(std::span<const std::uint8_t> bytes) {
  const std::size_t head = std::min(bytes.size(), kSearchHeadLength);
  return {bytes.first(head), bytes.subspan(head).last(std::min(bytes.size() - head, kSearchTailLength))};
}

// Every real file whose check, over what the search reads of it, tests all 64 key bits settles
// the key alone, whatever its type; no file gives a wrong key. Per type, how many files verify
// and how many settle is printed.
TEST(KeySearch, EachRealFileWhoseCheckVerifiesSettlesTheKeyAlone) {
  if (!RealFilesHere()) GTEST_SKIP() << "none of Debian's files are on this system";
  // The types this machine's packages give files of that verify over the search's reads: each
  // must settle on some. (Debian's JPEGs and GIFs verify only over longer reads than the
  // search's.) gzip's header fixes three key bytes and guesses cannot fill five: its files
  // verify but settle only beside others.
  const std::vector<std::string> must_settle = {"png", "pdf", "docx", "jar", "zip", "oga", "ott", "ots", "otp", "epub"};
  const std::vector<std::string> settle_only_beside_others = {"gz"};
  for (const std::string_view extension : RealFileExtensions()) {
    const std::string e(extension);
    std::size_t files = 0, verifying = 0, settled = 0;
    for (const auto& path : RealFiles(e, 40)) {
      const std::vector<std::uint8_t> plain = ReadRealFile(path, e);
      if (plain.empty()) continue;
      ++files;
      const TSearchEnds ends = SearchEnds(plain);
      const TRestoredCheck right = CheckRestoredEnds("x." + e, TRestoredEnds{ends.head, ends.tail, plain.size()});
      const std::string encrypted = Xor(Text(plain), kKey);
      const TSearchEnds sealed = SearchEnds(AsBytes(encrypted));
      const auto key = KeyFromSingleFile("x." + e + ".zonk", sealed.head, sealed.tail, plain.size());
      if (key) {
        EXPECT_EQ(*key, kKey) << path;
        ++settled;
      }
      if (right.verdict != TRestoredVerdict::Verified) continue;
      ++verifying;
      const bool alone = std::find(settle_only_beside_others.begin(), settle_only_beside_others.end(), e) ==
                         settle_only_beside_others.end();
      if (alone) {
        EXPECT_TRUE(key) << path << " verifies with the right key, yet does not settle it alone";
      }
    }
    std::cout << "  ." << e << ": " << files << " files, " << verifying << " verify, " << settled
              << " settle the key alone\n";
    if (std::find(must_settle.begin(), must_settle.end(), e) != must_settle.end() && files > 0) {
      EXPECT_GT(settled, 0u) << "." << e << ": no real file settles the key alone";
    }
  }
}

TEST(KeySearch, NoRandomSubsetOfRealFilesGivesAWrongKey) {
  if (!RealFilesHere()) GTEST_SKIP() << "none of Debian's files are on this system";
  std::vector<TFile> pool;
  for (const std::string_view extension : RealFileExtensions()) {
    const auto files = Real(std::string(extension), 10);
    pool.insert(pool.end(), files.begin(), files.end());
  }
  // Mislabelled files too: a real file of one type under another's extension.
  for (std::size_t i = 0; i + 1 < pool.size(); i += 17) {
    TFile swapped = pool[i];
    swapped.name = "/share/mis" + std::to_string(i) + ".png.zonk";
    pool.push_back(swapped);
  }
  std::mt19937 random(20261217);
  std::size_t settled = 0;
  for (int draw = 0; draw < 300; ++draw) {
    std::vector<TFile> subset;
    const std::size_t count = 1 + random() % 8;
    for (std::size_t i = 0; i < count; ++i) subset.push_back(pool[random() % pool.size()]);
    const auto result = Search(subset).Result();
    if (!result) continue;
    ++settled;
    EXPECT_EQ(result->key, kKey) << "draw " << draw;
  }
  EXPECT_GT(settled, 0u);
}

}  // namespace
