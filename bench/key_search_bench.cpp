// Times TKeySearch over 100,000 files of about 4 KiB: 40% typed files (well-formed PNGs, and
// JPEG, PDF and DOCX headers, encrypted with the test key), 1% mislabelled JPEGs, the rest of
// unknown types, as a whole-disk walk would feed it (past the sample bound). Build: cmake --build build --target qd_key_search_bench.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/key_search.h"
#include "tests/test_support.h"

int main() {
  using namespace testing_support;
  const std::string jpg = std::string("\xff\xd8\xff\xe0\0\x10JFIF\0", 11);
  const std::string pdf = "%PDF-1.7\n";
  const std::string docx = "PK\x03\x04\x14";
  const char* unknown[] = {"dat", "bin", "exe", "dll", "xyz"};
  std::vector<std::pair<std::string, std::string>> files;
  for (std::size_t i = 0; i < 100000; ++i) {
    std::string head = Bytes(4096, static_cast<unsigned>(i + 1));
    std::string name;
    switch (i % 10) {
      case 0: name = "a.png"; head = PngLike(4000, static_cast<unsigned>(i + 1)); break;
      case 1: name = "a.jpg"; head.replace(0, jpg.size(), jpg); break;
      case 2: name = "a.pdf"; head.replace(0, pdf.size(), pdf); break;
      case 3: name = "a.docx"; head.replace(0, docx.size(), docx); break;
      default:  // one in a hundred a mislabelled JPEG (random bytes), the rest of unknown types
        name = i % 100 == 4 ? std::string("a.jpg") : std::string("a.") + unknown[i % 5];
        break;
    }
    files.emplace_back(std::to_string(i) + name + ".zonk", Xor(head));
  }
  const auto start = std::chrono::steady_clock::now();
  TKeySearch search;
  for (const auto& [name, content] : files) {
    search.AddContent(name, {reinterpret_cast<const std::uint8_t*>(content.data()), content.size()});
  }
  const auto result = search.Result();
  const auto end = std::chrono::steady_clock::now();
  std::printf("100000 files: %.1f ms, key %s, %zu contradicting, %zu distinct typed files\n",
              std::chrono::duration<double, std::milli>(end - start).count(),
              result ? KeyText(result->key).c_str() : "none", result ? result->contradicting.size() : 0,
              search.DistinctFiles());
  return result && result->key == kKey ? 0 : 1;
}
