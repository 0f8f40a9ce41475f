// Files that Debian packages installed by tools/setup.sh put on this machine, written by their
// own upstream authors and tools: PDF manuals, icons, images, office templates, archives,
// sounds. Only the files of a fixed list of packages are read (dpkg's lists of their files), found
// by extension, so what else the machine holds changes nothing.
//
// Debian keeps documentation compressed ("manual.pdf.gz" in /usr/share/doc): such a file counts
// as a file of the inner type, and ReadRealFile hands back its inflated content.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

namespace testing_support {

// At most `limit` files whose name ends in ".EXTENSION" (any case; or ".EXTENSION.gz" under
// /usr/share/doc), spread evenly over all there are, in a fixed order.
std::vector<std::filesystem::path> RealFiles(std::string_view extension, std::size_t limit = 60);

// The content of a real file (inflated when Debian stored it compressed, see above).
std::vector<std::uint8_t> ReadRealFile(const std::filesystem::path& path, std::string_view extension);

// A single file of a Debian package that the set-up does not install (it would bring servers
// with it) but unpacks alone (tools/unpack_package_files.sh), by the package's name and the
// file's path in it; empty where it was not unpacked.
std::vector<std::uint8_t> UnpackedPackageFile(std::string_view package, std::string_view path);

// Every regular file of the fixed list of packages under the corpus's folders (no link followed),
// sorted by path: the whole corpus, whatever its type.
const std::vector<std::filesystem::path>& RealCorpusFiles();

// The extensions the corpus holds files of, with the package set-up that brings them.
std::vector<std::string_view> RealFileExtensions();

}  // namespace testing_support
