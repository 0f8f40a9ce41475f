// The Windows parts of the shared test helpers: temporary folders, the look at an entry, and a
// file held open by another handle.
#include <windows.h>

#include <filesystem>
#include <random>
#include <stdexcept>

#include "tests/test_support.h"

namespace testing_support {
namespace {

std::filesystem::path PathOf(const std::string& utf8) { return std::u8string(utf8.begin(), utf8.end()); }

std::wstring Wide(const std::string& utf8) { return PathOf(utf8).wstring(); }

}  // namespace

TempDir::TempDir() {
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const auto candidate = std::filesystem::temp_directory_path() / ("qd-test-" + std::to_string(random()));
    if (::CreateDirectoryW(candidate.wstring().c_str(), nullptr)) {
      const std::u8string utf8 = candidate.u8string();
      path_.assign(utf8.begin(), utf8.end());
      return;
    }
  }
  throw std::runtime_error("cannot make a temporary folder");
}

TempDir::~TempDir() {
  // Read-only files would stop the removal; links are removed, never followed.
  std::error_code error;
  const std::filesystem::path root = PathOf(path_);
  for (auto it = std::filesystem::recursive_directory_iterator(root, error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    ::SetFileAttributesW(it->path().wstring().c_str(), FILE_ATTRIBUTE_NORMAL);
  }
  std::filesystem::remove_all(root, error);
}

bool Exists(const std::string& path) { return ::GetFileAttributesW(Wide(path).c_str()) != INVALID_FILE_ATTRIBUTES; }

HeldOpenByChild::HeldOpenByChild(const std::string& path, bool for_writing) {
  const HANDLE handle = ::CreateFileW(Wide(path).c_str(), for_writing ? GENERIC_WRITE : GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open " + path);
  holder_ = reinterpret_cast<std::intptr_t>(handle);
}

HeldOpenByChild::~HeldOpenByChild() {
  if (holder_ != -1) ::CloseHandle(reinterpret_cast<HANDLE>(holder_));
}

}  // namespace testing_support
