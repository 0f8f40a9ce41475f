#include "platform/temporary_name.h"

#include <cstddef>
#include <mutex>
#include <random>

namespace platform {

std::string TemporaryNameFor(const std::string& name) {
  constexpr std::size_t kMaxStem = 120;
  static std::mutex mutex;
  static std::mt19937_64 random{std::random_device{}()};
  static const char kDigits[] = "abcdefghijklmnopqrstuvwxyz0123456789";  // one case: names may ignore it
  std::string suffix(6, 'x');
  {
    const std::lock_guard lock(mutex);
    for (char& c : suffix) c = kDigits[random() % (sizeof kDigits - 1)];
  }
  std::string stem = name.substr(0, kMaxStem);
  while (!stem.empty() && (static_cast<unsigned char>(stem.back()) & 0xC0) == 0x80) stem.pop_back();
  if (!stem.empty() && static_cast<unsigned char>(stem.back()) >= 0xC0) stem.pop_back();  // no cut sequence
  // Appended step by step: GCC 12 at -O3 warns falsely (-Wrestrict) about "." + std::string.
  std::string temporary = ".";
  temporary.append(stem).append(".").append(suffix).append(".part");
  return temporary;
}

}  // namespace platform
