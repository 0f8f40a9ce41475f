// Makes the real-file tree of the benchmarks: every file of the corpus the tests read (the fixed
// list of Debian packages in tests/real_files.cpp), encrypted with the key repeated from offset 0
// and named with ".zonk" appended, at its installed path below DIR (/usr/share/x.png becomes
// DIR/usr/share/x.png.zonk). Files no one here wrote, of many types and sizes, in the folders
// their packages gave them: what the check of restored files meets in a real run.
//
// Usage: make_real_tree KEY_HEX DIR       (prints the number of files and bytes; exit 1 on error)
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/real_files.h"

int main(int argc, char** argv) {
  if (argc != 3 || std::string(argv[1]).size() != 16) {
    std::fprintf(stderr, "usage: make_real_tree KEY_HEX DIR\n");
    return 2;
  }
  std::uint8_t key[8];
  for (int i = 0; i < 8; ++i) key[i] = static_cast<std::uint8_t>(std::stoul(std::string(argv[1] + 2 * i, 2), nullptr, 16));
  const std::filesystem::path root = argv[2];
  std::uint64_t files = 0, bytes = 0;
  for (const std::filesystem::path& path : testing_support::RealCorpusFiles()) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.eof() && in.fail()) {
      std::fprintf(stderr, "make_real_tree: cannot read %s\n", path.c_str());
      return 1;
    }
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(data[i] ^ key[i % 8]);
    const std::filesystem::path target = root / path.relative_path().concat(".zonk");
    std::filesystem::create_directories(target.parent_path());
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    if (!out.flush()) {
      std::fprintf(stderr, "make_real_tree: cannot write %s\n", target.c_str());
      return 1;
    }
    ++files;
    bytes += data.size();
  }
  if (files == 0) {
    std::fprintf(stderr, "make_real_tree: no corpus file found (tools/setup.sh installs the packages)\n");
    return 1;
  }
  std::printf("%llu files, %llu bytes\n", static_cast<unsigned long long>(files), static_cast<unsigned long long>(bytes));
  return 0;
}
