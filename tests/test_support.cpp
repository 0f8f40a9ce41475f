#include "tests/test_support.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace testing_support {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "qd-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Make read-only folders removable again before cleaning up.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ignored);
    }
  }
  std::filesystem::remove_all(path_, ignored);
}

std::string Bytes(std::size_t count, unsigned seed) {
  std::mt19937 random(seed);
  std::string data(count, '\0');
  for (char& c : data) c = static_cast<char>(random() & 0xFF);
  return data;
}

std::string Xor(const std::string& data, const TDecryptionKey& key) {
  std::string out = data;
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<char>(out[i] ^ static_cast<char>(key[i % 8]));
  return out;
}

void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

void MakeDirs(const std::string& path) { std::filesystem::create_directories(path); }

HeldOpenByChild::HeldOpenByChild(const std::string& path, bool for_writing) {
  int ready[2];
  if (::pipe(ready) != 0) throw std::runtime_error("pipe failed");
  child_ = ::fork();
  if (child_ == 0) {
    const int fd = ::open(path.c_str(), for_writing ? O_WRONLY : O_RDONLY);
    const char state = fd >= 0 ? 'y' : 'n';
    if (::write(ready[1], &state, 1) != 1) ::_exit(1);
    for (;;) ::pause();
  }
  ::close(ready[1]);
  char state = 'n';
  const bool told = ::read(ready[0], &state, 1) == 1;
  ::close(ready[0]);
  if (!told || state != 'y') throw std::runtime_error("child could not open " + path);
}

HeldOpenByChild::~HeldOpenByChild() {
  if (child_ > 0) {
    ::kill(child_, SIGKILL);
    ::waitpid(child_, nullptr, 0);
  }
}

}  // namespace testing_support
