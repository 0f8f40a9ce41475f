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

// The packages whose files the corpus reads: those tools/setup.sh installs for it, and the
// dependencies they bring that hold the files (Free Pascal's documentation, Tk's images, the
// libraries of Maven). Only their files are read, whatever else the machine holds, so that
// another package installed for another reason can never change what the tests see.
constexpr std::string_view kCorpusPackages[] = {
    "adwaita-icon-theme", "bzip2-doc", "clamav-testfiles", "cmake-data", "coreboot-utils-doc", "fp-compiler-3.2.2",
    "junit4-doc", "libguice-java", "libjsr166y-java-doc", "libmaven-resolver-java", "libmaven3-core-java",
    "libreoffice-common", "libreoffice-style-colibre", "libslf4j-java", "libtasn1-doc", "libtk8.6",
    "libxerces2-java-doc", "live-manual-epub", "python3-docx", "python3-scipy", "qt6-base-dev", "shared-mime-info",
    "sound-theme-freedesktop", "ubuntu-packaging-guide-epub",
};

// Where the packages put the files read (icons and sounds, documentation, Java archives, Python
// packages' data, LibreOffice's templates): folders separated by ':', set by the build; none where the packages are not.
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

// The paths a package installed, as `dpkg -L` lists them: dpkg's own list of the package's files
// ("NAME.list", or "NAME:ARCH.list" for a package of one architecture).
std::vector<std::string> PackageFiles(std::string_view package) {
  std::vector<std::string> paths;
  const std::filesystem::path info = "/var/lib/dpkg/info";
  std::error_code error;
  for (std::filesystem::directory_iterator it(info, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    const bool plain = name == std::string(package) + ".list";
    const bool of_arch = name.rfind(std::string(package) + ":", 0) == 0 && EndsWith(name, ".list");
    if (!plain && !of_arch) continue;
    std::ifstream list(it->path());
    for (std::string line; std::getline(list, line);) paths.push_back(line);
  }
  return paths;
}

}  // namespace

// Read once.
const std::vector<std::filesystem::path>& RealCorpusFiles() {
  static const std::vector<std::filesystem::path> files = [] {
    std::vector<std::filesystem::path> found;
    const std::vector<std::string> roots = Roots();
    for (const std::string_view package : kCorpusPackages) {
      for (const std::string& path : PackageFiles(package)) {
        const bool under_root = std::any_of(roots.begin(), roots.end(), [&](const std::string& root) {
          return path.size() > root.size() && path.compare(0, root.size(), root) == 0 && path[root.size()] == '/';
        });
        std::error_code error;
        if (under_root && std::filesystem::is_regular_file(std::filesystem::symlink_status(path, error))) {
          found.emplace_back(path);
        }
      }
    }
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
  }();
  return files;
}

namespace {

bool Compressed(const std::filesystem::path& path, std::string_view extension) {
  return extension != "gz" && EndsWith(Lower(path.filename().string()), "." + std::string(extension) + ".gz");
}

}  // namespace

std::vector<std::filesystem::path> RealFiles(std::string_view extension, std::size_t limit) {
  const std::string plain = "." + Lower(std::string(extension));
  std::vector<std::filesystem::path> matching;
  for (const std::filesystem::path& path : RealCorpusFiles()) {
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

std::vector<std::uint8_t> UnpackedPackageFile(std::string_view package, std::string_view path) {
  const std::filesystem::path unpacked =
      std::filesystem::path(QD_PACKAGE_FILES_DIR) / std::string(package) / std::string(path).substr(path.find_first_not_of('/'));
  std::error_code error;
  if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(unpacked, error))) return {};
  return ReadRealFile(unpacked, "");
}

std::vector<std::string_view> RealFileExtensions() {
  // adwaita-icon-theme and libtk8.6 (png, gif), fp-compiler (bmp), qt6-base-dev (jpg), the
  // manuals of /usr/share/doc (pdf, gz), the libraries of Maven (jar), Java API manuals,
  // libreoffice-style-colibre and clamav-testfiles (zip, rtf), python3-docx (docx),
  // sound-theme-freedesktop (oga), SciPy's test sounds (wav, big-endian RIFX among them), Windows
  // icons (ico), SVG and text files, LibreOffice's templates (ott, ots, otp) and gallery (gif),
  // two packages' EPUB books and a manual's photographs (jpg).
  return {"png", "gif", "bmp", "jpg", "pdf", "gz", "jar", "zip", "docx", "oga", "wav",
          "rtf", "ico", "svg", "txt", "ott", "ots", "otp", "epub"};
}

}  // namespace testing_support
