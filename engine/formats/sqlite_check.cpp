// SQLite: the 16-byte header string and the three payload fractions the format fixes (64, 32,
// 32). The page size, versions and reserved bytes are left alone.
#include "engine/formats/format_check.h"

namespace restored_check {

TFormatResult CheckSqlite(const TKept& kept) {
  if (kept.Size() < 100) return TooShortForType();  // the database header
  if (!kept.Equals(0, std::string_view("SQLite format 3\0", 16))) return Contradiction("it does not begin with the SQLite header");
  if (!kept.Equals(21, "\x40\x20\x20")) return Contradiction("its header's payload fractions are not 64, 32 and 32");
  TFormatResult result;
  result.facts.Fixed(0, 16);
  result.facts.Fixed(21, 3);
  return result;
}

}  // namespace restored_check
