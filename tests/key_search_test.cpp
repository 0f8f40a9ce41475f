// Learning the key from encrypted files alone, against real files encrypted with the family's
// transform, random files, and files crafted to get a wrong key accepted.
#include <gtest/gtest.h>

#include <optional>

#include "engine/key_search.h"
#include "tests/signature_samples.h"
#include "tests/test_support.h"

namespace {

using namespace testing_support;

const TDecryptionKey kWrongKey = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};

struct TFile {
  std::string name;  // ends in .zonk
  std::string encrypted;
};

// `count` distinct encrypted copies of a real sample: each gets its own trailing bytes.
std::vector<TFile> Copies(const std::string& sample, std::size_t count, const TDecryptionKey& key = kKey) {
  std::vector<TFile> files;
  const std::string& content = SignatureSample(sample).content;
  for (std::size_t i = 0; i < count; ++i) {
    files.push_back({"f" + std::to_string(i) + "-" + sample + ".zonk",
                     Xor(content + Bytes(i + 1, static_cast<unsigned>(i + 7)), key)});
  }
  return files;
}

// Files of the extension whose contents are random bytes (mislabelled or damaged).
std::vector<TFile> Random(const std::string& extension, std::size_t count, unsigned seed = 100) {
  std::vector<TFile> files;
  for (std::size_t i = 0; i < count; ++i) {
    files.push_back({"r" + std::to_string(i) + "." + extension + ".zonk", Bytes(3000, seed + static_cast<unsigned>(i))});
  }
  return files;
}

std::vector<TFile> Join(std::initializer_list<std::vector<TFile>> parts) {
  std::vector<TFile> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

TKeySearch Search(const std::vector<TFile>& files) {
  TKeySearch search;
  for (const TFile& f : files) search.AddSample(f.name, AsBytes(f.encrypted), f.encrypted.size());
  return search;
}

TEST(KeySearch, SampleSetsGiveTheKeyOrARefusal) {
  struct Case {
    const char* what;
    std::vector<TFile> files;
    std::optional<TDecryptionKey> key;
  };
  const Case cases[] = {
      {"one PNG", Copies("plain.png", 1), kKey},
      {"only PNGs", Join({Copies("plain.png", 3), Copies("interlaced.png", 2)}), kKey},
      {"one compound file", Copies("word.doc", 1), kKey},
      {"one SQLite database", Copies("wal.sqlite3", 1), kKey},
      {"one OpenDocument text", Copies("office.odt", 1), kKey},
      {"office documents together",
       Join({Copies("office.docx", 3), Copies("office.xlsx", 2), Copies("v13.pdf", 2), Copies("sheet.xls", 1)}), kKey},
      {"weak types together: JPEG, PDF, MP4, DOCX",
       Join({Copies("jfif.jpg", 4), Copies("v13.pdf", 2), Copies("video.mp4", 2), Copies("office.docx", 2)}), kKey},
      {"DOCX and MP4 alone fix each key byte once, with nothing to confirm it",
       Join({Copies("office.docx", 5), Copies("video.mp4", 5)}), std::nullopt},
      {"JPEGs and PDFs never fix the last key byte", Join({Copies("jfif.jpg", 5), Copies("v20.pdf", 5)}), std::nullopt},
      {"one PNG among thousands of files of unknown types", Join({Random("dat", 3000), Copies("plain.png", 1)}), kKey},
      {"a random-content PNG among forty real ones is outvoted", Join({Copies("plain.png", 40), Random("png", 1)}), kKey},
      {"five random-content PNGs among forty are too many", Join({Copies("plain.png", 40), Random("png", 5)}), std::nullopt},
      {"no usable type", Join({Random("dat", 50), Random("txt", 50), Random("xml", 50)}), std::nullopt},
      {"nothing but random bytes under strong types",
       Join({Random("png", 300), Random("doc", 300), Random("sqlite", 300), Random("jpg", 300), Random("mp4", 300)}),
       std::nullopt},
      {"one PNG against many contradicting office documents",
       Join({Copies("plain.png", 1), Copies("office.docx", 5, kWrongKey), Copies("word.doc", 5, kWrongKey)}),
       std::nullopt},
  };
  for (const Case& c : cases) {
    const auto result = Search(c.files).Result();
    ASSERT_EQ(result.has_value(), c.key.has_value()) << c.what;
    if (result) {
      EXPECT_EQ(result->key, *c.key) << c.what;
    }
  }
}

TEST(KeySearch, ACraftedFileNeverGetsAWrongKeyAcceptedOverRealSamples) {
  // A PNG encrypted with another key stands for a file crafted to hold PNG's bytes under it.
  const std::vector<TFile> crafted = Copies("sixteen-bit.png", 1, kWrongKey);
  const std::vector<TFile> two_crafted = Copies("sixteen-bit.png", 2, kWrongKey);
  struct Case {
    const char* what;
    std::vector<TFile> files;
    std::optional<TDecryptionKey> key;
  };
  const Case cases[] = {
      {"against one real PNG: neither key", Join({crafted, Copies("plain.png", 1)}), std::nullopt},
      {"against real weak types", Join({crafted, Copies("jfif.jpg", 3), Copies("v13.pdf", 3), Copies("video.mp4", 3)}),
       std::nullopt},
      {"against thirty real PNGs: the real key", Join({crafted, Copies("plain.png", 30)}), kKey},
      // Key byte 3 is fixed by the PDFs alone: 2 crafted files among 22 is too many for the real key.
      {"two agreeing crafted files against twenty of each real weak type",
       Join({two_crafted, Copies("jfif.jpg", 20), Copies("v13.pdf", 20), Copies("video.mp4", 20)}), std::nullopt},
      {"two agreeing crafted files against fifty of each real weak type",
       Join({two_crafted, Copies("jfif.jpg", 50), Copies("v13.pdf", 50), Copies("video.mp4", 50)}), kKey},
      {"copies of one crafted file count once", Join({crafted, crafted, crafted, Copies("plain.png", 30)}), kKey},
  };
  for (const Case& c : cases) {
    const auto result = Search(c.files).Result();
    ASSERT_EQ(result.has_value(), c.key.has_value()) << c.what;
    if (result) {
      EXPECT_EQ(result->key, *c.key) << c.what;
      EXPECT_FALSE(result->contradicting.empty()) << c.what << ": the crafted file is named";
    }
  }
}

TEST(KeySearch, TheEvidenceNamesTypesAndContradictingFiles) {
  const auto files = Join({Copies("plain.png", 30), Copies("v13.pdf", 4), Random("png", 1, 555)});
  const auto result = Search(files).Result();
  ASSERT_TRUE(result);
  EXPECT_EQ(result->key, kKey);
  EXPECT_EQ(result->contradicting, std::vector<std::string>{"r0.png.zonk"});
  const std::vector<std::pair<std::string, std::size_t>> per_type = {{"PNG", 30}, {"PDF", 4}};
  EXPECT_EQ(result->supporting_per_type, per_type);
  EXPECT_GE(result->surplus_bits, kConfirmationBits);
}

TEST(KeySearch, SettlesOnlyOnceManyFilesAgree) {
  EXPECT_FALSE(Search(Copies("plain.png", 3)).IsSettled());
  EXPECT_TRUE(Search(Join({Copies("plain.png", 40), Random("dat", 10)})).IsSettled());
  EXPECT_FALSE(Search(Random("png", 200)).IsSettled());
}

TEST(KeySearch, OneFileAloneGivesTheKeyOnlyWhenItsOwnBytesConfirmIt) {
  struct Case {
    const char* sample;
    bool settles;
  };
  const Case cases[] = {{"plain.png", true},    {"word.doc", true},   {"setup.msi", true}, {"rollback.sqlite", true},
                        {"book.epub", true},    {"lossy.webp", true}, {"jfif.jpg", false}, {"v13.pdf", false},
                        {"office.docx", false}, {"video.mp4", false}, {"bom.txt", false}};
  for (const Case& c : cases) {
    const std::string& content = SignatureSample(c.sample).content;
    const std::string encrypted = Xor(content);
    const auto key = KeyFromSingleFile(std::string(c.sample) + ".zonk", AsBytes(encrypted), encrypted.size());
    EXPECT_EQ(key.has_value(), c.settles) << c.sample;
    if (key) {
      EXPECT_EQ(*key, kKey) << c.sample;
    }
  }
  // Cut short, mislabelled or without the family's extension: no key; a file never encrypted
  // gives the all-zero key.
  const std::string png = Xor(SignatureSample("plain.png").content);
  EXPECT_FALSE(KeyFromSingleFile("a.png.zonk", AsBytes(png.substr(0, 10)), png.size()));
  EXPECT_FALSE(KeyFromSingleFile("a.png.zonk", {}, 0));
  EXPECT_FALSE(KeyFromSingleFile("a.jpg.zonk", AsBytes(png), png.size()));
  EXPECT_FALSE(KeyFromSingleFile("a.png", AsBytes(png), png.size()));
  EXPECT_EQ(KeyFromSingleFile("a.png.zonk", AsBytes(SignatureSample("plain.png").content), png.size()),
            (TDecryptionKey{}));
}

TEST(KeySearch, TheSettlingTypesAreThoseWithRedundantKnownBytes) {
  // ".png, .bmp, ... or .sqlite" as a list of whole extensions.
  std::string text = TypesThatWouldSettleIt();
  const std::size_t last = text.rfind(" or ");
  ASSERT_NE(last, std::string::npos) << text;
  text = " " + text.substr(0, last) + "," + text.substr(last + 3) + ",";
  for (const char* settles : {".png", ".doc", ".xls", ".msi", ".sqlite", ".epub", ".webp", ".bmp"})
    EXPECT_NE(text.find(std::string(" ") + settles + ","), std::string::npos) << settles << " in " << text;
  for (const char* not_alone : {".jpg", ".pdf", ".docx", ".mp4", ".txt", ".odt", ".zip"})
    EXPECT_EQ(text.find(std::string(" ") + not_alone + ","), std::string::npos) << not_alone << " in " << text;
}

}  // namespace
