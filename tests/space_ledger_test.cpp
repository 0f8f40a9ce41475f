// The free-space ledger: one look per volume, the run's own writes booked against it, a fresh look
// before a file that comes near the reserve, and no refusal that rests on an old look.
#include "engine/space_ledger.h"

#include <gtest/gtest.h>

#include "tests/test_support.h"

namespace {

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;

// A volume of 10 GiB whose free space the test sets; counts the looks at it.
class CountedDisk : public platform::Disk {
 public:
  std::optional<platform::VolumeSpace> Space(const platform::Folder&) override {
    ++looks;
    return platform::VolumeSpace{available, 10240 * kMiB};
  }
  std::uint64_t available = 0;
  int looks = 0;
};

struct LedgerTest : ::testing::Test {
  testing_support::TempDir dir;
  platform::Folder folder = std::move(*platform::Folder::Open(dir.path()));
  CountedDisk disk;
  TSpaceLedger ledger;
};

TEST_F(LedgerTest, OneLookServesManyFilesFarFromTheReserve) {
  disk.available = 5120 * kMiB;  // the reserve is 512 MiB
  for (int i = 0; i < 100; ++i) EXPECT_TRUE(ledger.Admit(disk, folder, kMiB));
  EXPECT_EQ(disk.looks, 1);
}

TEST_F(LedgerTest, TheRunsOwnWritesCountAndNearTheReserveItLooksAgain) {
  disk.available = 1024 * kMiB;  // 512 MiB above the reserve
  EXPECT_TRUE(ledger.Admit(disk, folder, 300 * kMiB));
  EXPECT_EQ(disk.looks, 1);
  // 212 MiB are left by the ledger's count, the volume (unchanged, since nothing was written
  // here) says 512: the fresh look decides, and admits.
  EXPECT_TRUE(ledger.Admit(disk, folder, 400 * kMiB));
  EXPECT_EQ(disk.looks, 2);
  // Now the volume really is as full as the ledger says: the next file is refused after a look.
  disk.available = 1024 * kMiB - 400 * kMiB;
  EXPECT_FALSE(ledger.Admit(disk, folder, 200 * kMiB));
  EXPECT_EQ(disk.looks, 3);
}

TEST_F(LedgerTest, AVolumeThatCannotTellAdmitsAndIsAskedAgain) {
  struct Silent : platform::Disk {
    int looks = 0;
    std::optional<platform::VolumeSpace> Space(const platform::Folder&) override {
      ++looks;
      return std::nullopt;
    }
  } silent;
  EXPECT_TRUE(ledger.Admit(silent, folder, 1000 * kMiB));
  EXPECT_TRUE(ledger.Admit(silent, folder, 1000 * kMiB));
  EXPECT_EQ(silent.looks, 2);
}

}  // namespace
