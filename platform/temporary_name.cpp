#include "platform/temporary_name.h"

#include <cstddef>
#include <mutex>
#include <random>

namespace platform {

namespace {

constexpr std::string_view kDigits = "abcdefghijklmnopqrstuvwxyz0123456789";  // one case: names may ignore it
constexpr std::string_view kEnd = ".part";
constexpr std::size_t kSuffixLength = 6;

}  // namespace

bool IsTemporaryName(std::string_view name) {
  // "." stem "." suffix ".part"; the stem is empty only for a name that is one cut UTF-8 sequence.
  if (name.size() < 1 + 1 + kSuffixLength + kEnd.size() || name.front() != '.' || !name.ends_with(kEnd)) {
    return false;
  }
  const std::string_view suffix = name.substr(name.size() - kEnd.size() - kSuffixLength, kSuffixLength);
  return name[name.size() - kEnd.size() - kSuffixLength - 1] == '.' &&
         suffix.find_first_not_of(kDigits) == std::string_view::npos;
}

std::string TemporaryNameFor(const std::string& name) {
  constexpr std::size_t kMaxStem = 120;
  static std::mutex mutex;
  static std::mt19937_64 random{std::random_device{}()};
  std::string suffix(kSuffixLength, 'x');
  {
    const std::lock_guard lock(mutex);
    for (char& c : suffix) c = kDigits[random() % kDigits.size()];
  }
  std::string stem = name.substr(0, kMaxStem);
  while (!stem.empty() && (static_cast<unsigned char>(stem.back()) & 0xC0) == 0x80) stem.pop_back();
  if (!stem.empty() && static_cast<unsigned char>(stem.back()) >= 0xC0) stem.pop_back();  // no cut sequence
  // Appended step by step: GCC 12 at -O3 warns falsely (-Wrestrict) about "." + std::string.
  std::string temporary = ".";
  temporary.append(stem).append(".").append(suffix).append(kEnd);
  return temporary;
}

}  // namespace platform
