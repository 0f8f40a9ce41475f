// A sweep over every file of the machine under the folders given (by default /usr/share and the
// system's Python packages) whose extension has a check: each is checked as restored with the
// right key; what would be a mismatch is printed with its reason, and a file whose content is
// another known type than its name's with both types. It never fails: what it finds are
// candidates for the fixed corpus (tests/real_files.cpp), not faults of this machine.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "engine/file_names.h"
#include "engine/restored_check.h"

int main(int argc, char** argv) {
  std::vector<std::string> roots(argv + 1, argv + argc);
  if (roots.empty()) roots = {"/usr/share", "/usr/lib/python3/dist-packages"};
  std::set<std::string> checked;
  for (const TFileType& type : KnownTypes().Types())
    for (const std::string_view extension : type.extensions) checked.insert(std::string(extension));
  std::uint64_t files = 0, mismatches = 0, mislabelled = 0;
  for (const std::string& root : roots) {
    std::error_code error;
    std::filesystem::recursive_directory_iterator it(root, std::filesystem::directory_options::skip_permission_denied, error);
    for (; !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
      std::error_code type_error;
      if (it->is_symlink(type_error) || !it->is_regular_file(type_error)) continue;
      const std::string name = it->path().filename().string();
      if (checked.count(LastExtension(name)) == 0) continue;
      std::ifstream in(it->path(), std::ios::binary);
      const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      const std::size_t head = std::min(bytes.size(), kCheckHeadLength);
      const std::size_t tail = std::min(bytes.size(), kCheckTailLength);
      const TRestoredCheck check = CheckRestored(
          name, {std::span(bytes).first(head), std::span(bytes).last(tail), static_cast<std::uint64_t>(bytes.size())});
      ++files;
      // A file whose content is another known type than its name's: a real mislabelled file.
      if (check.verdict != TRestoredVerdict::Mismatch && !check.content_type.empty() && check.content_type != check.type) {
        ++mislabelled;
        std::cout << "named " << check.type << ", holds " << check.content_type << ": " << it->path().string() << '\n';
      }
      if (check.verdict != TRestoredVerdict::Mismatch) continue;
      ++mismatches;
      std::cout << "mismatch: " << it->path().string() << ": " << check.reason << '\n';
    }
  }
  std::cout << "Checked " << files << " files of checked types; " << mismatches << " would be a mismatch, "
            << mislabelled << " hold another known type than their name's\n";
  return 0;
}
