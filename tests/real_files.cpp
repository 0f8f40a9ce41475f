#include "tests/real_files.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <system_error>

#include <zlib.h>

namespace testing_support {

namespace {

// Where the packages put them (icons and sounds, documentation, Java archives, Python packages'
// templates): folders separated by ':', set by the build; none where the packages are not.
std::vector<std::string> Roots() {
  std::vector<std::string> roots;
  std::string_view list = QD_REAL_FILE_ROOTS;
  while (!list.empty()) {
    const std::size_t colon = std::min(list.find(':'), list.size());
    if (colon > 0) roots.emplace_back(list.substr(0, colon));
    list.remove_prefix(std::min(colon + 1, list.size()));
  }
  return roots;
}

std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() > end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Every regular file under the roots (no link followed), by name, sorted; read once.
const std::vector<std::filesystem::path>& AllFiles() {
  static const std::vector<std::filesystem::path> files = [] {
    std::vector<std::filesystem::path> found;
    for (const std::string& root : Roots()) {
      std::error_code error;
      std::filesystem::recursive_directory_iterator it(root, std::filesystem::directory_options::skip_permission_denied, error);
      for (; !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        std::error_code type_error;
        if (it->is_regular_file(type_error) && !it->is_symlink(type_error)) found.push_back(it->path());
      }
    }
    std::sort(found.begin(), found.end());
    return found;
  }();
  return files;
}

bool Compressed(const std::filesystem::path& path, std::string_view extension) {
  return extension != "gz" && EndsWith(Lower(path.filename().string()), "." + std::string(extension) + ".gz");
}

}  // namespace

std::vector<std::filesystem::path> RealFiles(std::string_view extension, std::size_t limit) {
  const std::string plain = "." + Lower(std::string(extension));
  std::vector<std::filesystem::path> matching;
  for (const std::filesystem::path& path : AllFiles()) {
    const std::string name = Lower(path.filename().string());
    const bool in_doc = path.string().rfind("/usr/share/doc/", 0) == 0;
    if (EndsWith(name, plain) || (in_doc && Compressed(path, extension))) matching.push_back(path);
  }
  if (matching.size() <= limit) return matching;
  std::vector<std::filesystem::path> spread;
  for (std::size_t i = 0; i < limit; ++i) spread.push_back(matching[i * matching.size() / limit]);
  return spread;
}

std::vector<std::uint8_t> ReadRealFile(const std::filesystem::path& path, std::string_view extension) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!Compressed(path, extension)) return bytes;
  std::vector<std::uint8_t> inflated;
  z_stream stream{};
  if (inflateInit2(&stream, 15 + 16) != Z_OK) return {};
  stream.next_in = bytes.data();
  stream.avail_in = static_cast<uInt>(bytes.size());
  std::vector<std::uint8_t> out(1 << 16);
  int status = Z_OK;
  while (status == Z_OK) {
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    status = inflate(&stream, Z_NO_FLUSH);
    inflated.insert(inflated.end(), out.begin(), out.end() - static_cast<std::ptrdiff_t>(stream.avail_out));
  }
  inflateEnd(&stream);
  return status == Z_STREAM_END ? inflated : std::vector<std::uint8_t>{};
}

std::vector<std::string_view> RealFileExtensions() {
  // adwaita-icon-theme and libtk8.6 (png, gif), fp-compiler (bmp), qt6-base-dev and others (jpg),
  // the manuals of /usr/share/doc (pdf, gz), maven and its libraries (jar), Java API manuals,
  // libreoffice-style-colibre and clamav-testfiles (zip), python3-docx (docx),
  // sound-theme-freedesktop (oga), Windows icons (ico), and SVG and text files.
  return {"png", "gif", "bmp", "jpg", "pdf", "gz", "jar", "zip", "docx", "oga", "ico", "svg", "txt"};
}

}  // namespace testing_support
