// Shared test helpers: temporary folders, file contents, the family's transform, a log that
// records its lines, and a file held open by another process.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/decrypter_class.h"

namespace testing_support {

// The system's separator ("/" on POSIX, "\\" on Windows), as the walk joins names with it.
std::string Sep();
// `path` with each "/" written as the system's separator: tests name nested entries with "/".
std::string Native(std::string path);

inline const TDecryptionKey kKey = {0x3A, 0x91, 0x00, 0xFF, 0x5C, 0x17, 0xE4, 0x68};

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  // `name` below this folder, joined and written with the system's separator as the walk shows it.
  std::string operator/(const std::string& name) const;

 private:
  std::string path_;
};

std::string Bytes(std::size_t count, unsigned seed = 1);
// A PNG image as its structure must be: the signature, an IHDR chunk of 16 x 16 pixels, one IDAT
// chunk holding `tail` bytes of `seed`, and the IEND chunk, each chunk with its CRC-32. Its
// pixels are noise, but its chunks are what the check of restored files and the key search read.
std::string PngLike(std::size_t tail = 2000, unsigned seed = 1);
// The family's transform: XOR with the key repeated from offset 0 (its own inverse).
std::string Xor(const std::string& data, const TDecryptionKey& key = kKey);
// Paths are the program's strings: bytes on POSIX, UTF-8 on Windows (where a narrow path given
// to std::ofstream or std::filesystem would be read in the ANSI code page instead).
std::filesystem::path PathOf(const std::string& path);
std::string TextOf(const std::filesystem::path& path);
void WriteFile(const std::string& path, const std::string& content);
std::string ReadFile(const std::string& path);
bool Exists(const std::string& path);  // without following a last-component link
void MakeDirs(const std::string& path);
// The names in `folder` in the order the file system lists them.
std::vector<std::string> NamesIn(const std::string& folder);
// How many of "." and ".." a folder listing delivers (POSIX lists both, Windows' listing here
// neither).
extern const int kDotEntriesListed;
// Removes everything inside `folder`, read-only entries included; links are removed, never followed.
void ClearFolder(const std::string& folder);
// Takes away every write permission (the read-only attribute on Windows).
void MakeReadOnly(const std::string& path);

// Records log lines; optionally throws on a given line.
struct RecordingLog {
  std::vector<std::string> lines;
  TLogFunction Function() {
    return [this](const std::string& line) { lines.push_back(line); };
  }
};

// Another open of `path` (for reading or writing, sharing both as ordinary programs do) by a
// child process, kept until destroyed.
class HeldOpenByChild {
 public:
  HeldOpenByChild(const std::string& path, bool for_writing);
  ~HeldOpenByChild();
  HeldOpenByChild(const HeldOpenByChild&) = delete;
  HeldOpenByChild& operator=(const HeldOpenByChild&) = delete;

 private:
  struct Child;  // per system
  std::unique_ptr<Child> child_;
};

}  // namespace testing_support
