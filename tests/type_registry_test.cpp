// A type added to a registry is one entry and one check unit, and every user of type knowledge
// sees it: the check of a restored file (by name and by content), the head facts, the key search
// and the message on what would settle a key. The type below exists only in this test.
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/file_signatures.h"
#include "engine/formats/format_check.h"
#include "engine/key_search.h"
#include "engine/restored_check.h"
#include "engine/type_registry.h"
#include "tests/signature_samples.h"
#include "tests/test_support.h"

namespace {

using namespace testing_support;
using namespace restored_check;

// The one check unit: an 8-byte magic, then a little-endian CRC-32 at 8 over the rest of the
// file, which must lie in the kept head.
const std::string kMagic = "QDREC\r\n\x1A";

TFormatResult CheckRecords(const TKept& kept) {
  if (kept.Size() < 12) return TooShortForType();
  if (!kept.Equals(0, kMagic)) return Contradiction("it does not begin with the record magic");
  const auto sum = kept.Le32(8);
  const auto rest = kept.Bytes(12, kept.Size() - 12);
  TFormatResult result;
  result.facts.Fixed(0, kMagic.size());
  if (!sum || !rest) return result;
  if (Crc32(*rest) != *sum) return Contradiction("its records' CRC-32 does not match");
  result.facts.Summed(8, kept.Size() - 8);
  return result;
}

// The one entry.
TFileType Records() {
  return {.name = "Test records",
          .checked_as = "Records",
          .extensions = {"qdr"},
          .head = {{"Test records", {{0, kMagic}}}},
          .check = CheckRecords,
          .leads = {{0, "QDREC"}},
          .settles_alone = {"qdr"}};
}

std::vector<TFileType> KnownAnd(TFileType extra) {
  std::vector<TFileType> types = KnownTypes().Types();
  types.push_back(std::move(extra));
  return types;
}

std::string RecordFile(std::size_t records) {
  const std::string rest = Bytes(records * 16, 7);
  const std::uint32_t sum = Crc32(AsBytes(rest));
  std::string file = kMagic;
  for (int i = 0; i < 4; ++i) file.push_back(static_cast<char>(sum >> (8 * i)));
  return file + rest;
}

TRestoredCheck CheckWhole(const std::string& name, const std::string& content, const TTypeRegistry& types) {
  return CheckRestored(name, {AsBytes(content), AsBytes(content), content.size()}, types);
}

TEST(TypeRegistry, ATypeAddedAsOneEntryAndOneUnitIsSeenByTheCheckTheHeadFactsAndTheSearch) {
  const TTypeRegistry types(KnownAnd(Records()));
  const std::string file = RecordFile(40);

  // The check, by the name and by the content under another type's name.
  const TRestoredCheck right = CheckWhole("log.qdr", file, types);
  EXPECT_EQ(right.verdict, TRestoredVerdict::Verified);
  EXPECT_EQ(right.type, "Records");
  std::string damaged = file;
  damaged[100] ^= 0x01;
  EXPECT_EQ(CheckWhole("log.qdr", damaged, types).verdict, TRestoredVerdict::Mismatch);
  const TRestoredCheck misnamed = CheckWhole("log.png", file, types);
  EXPECT_EQ(misnamed.verdict, TRestoredVerdict::Verified);
  EXPECT_EQ(misnamed.content_type, "Records");
  EXPECT_TRUE(MayBeAnotherType("log.png", AsBytes(file), types));
  // The program's own registry knows nothing of it.
  EXPECT_EQ(CheckWhole("log.qdr", file, KnownTypes()).verdict, TRestoredVerdict::Unchecked);
  EXPECT_EQ(CheckWhole("log.png", file, KnownTypes()).verdict, TRestoredVerdict::Mismatch);

  // The head facts the search reads keys from.
  const auto known = KnownPlaintextFor("log.qdr", file.size(), types);
  ASSERT_TRUE(known);
  EXPECT_EQ(known->type, "Test records");
  ASSERT_EQ(known->alternatives.size(), 1u);
  EXPECT_EQ(known->alternatives[0].bytes.size(), kMagic.size());
  EXPECT_FALSE(KnownPlaintextFor("log.qdr", file.size()));

  // The search: one encrypted file settles the key alone, a wrong-key copy of it cannot.
  TKeySearch search(types);
  search.AddContent("/d/log.qdr.zonk", AsBytes(Xor(file)), "1000", "/d");
  const auto found = search.Result();
  ASSERT_TRUE(found);
  EXPECT_EQ(found->key, kKey);
  EXPECT_EQ(found->supporting_per_type, (std::vector<std::pair<std::string, std::size_t>>{{"Records", 1}}));
  TKeySearch without;
  without.AddContent("/d/log.qdr.zonk", AsBytes(Xor(file)), "1000", "/d");
  EXPECT_EQ(without.DistinctFiles(), 0u);
  EXPECT_FALSE(without.Result());

  // The message on what would settle a key names it, until a file of it was read.
  EXPECT_NE(TypesThatWouldSettleIt({}, types).find(".qdr"), std::string::npos);
  EXPECT_EQ(TypesThatWouldSettleIt({"Records"}, types), TypesThatWouldSettleIt({}, KnownTypes()));
}

TEST(TypeRegistry, AnExtensionOfTwoTypesOrHeadFactsPastTheHeadAreRefused) {
  TFileType png_again = Records();
  png_again.extensions = {"qdr", "png"};
  EXPECT_THROW(TTypeRegistry{KnownAnd(png_again)}, std::invalid_argument);
  TFileType far = Records();
  far.head = {{"Test records", {{static_cast<std::uint32_t>(kSignatureHeadLength - 2), "QDR"}}}};
  EXPECT_THROW(TTypeRegistry{KnownAnd(far)}, std::invalid_argument);
}

}  // namespace
