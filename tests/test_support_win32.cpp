// The Windows parts of the shared test helpers: temporary folders, the look at an entry, and a
// file held open by a child process (the holder program beside the test programs).
#include "tests/test_support_win32.h"

#include <filesystem>
#include <random>
#include <stdexcept>
#include <utility>
#include <vector>

#include "tests/test_support.h"

namespace testing_support {

// Makes, clears and inspects scratch folders and holds files open through a second process, with
// paths passed in as UTF-8 strings and turned wide for the system calls. PathOf and TextOf are the
// two directions of that conversion, and WideOf builds on PathOf. HeldOpenByChild wraps
// HeldByProcess, whose constructor starts the holder program and waits on a pipe for its one-byte
// answer, so the file is already open when the constructor returns. Closing the holder's input
// later tells it to let go.
std::filesystem::path PathOf(const std::string& path) { return std::u8string(path.begin(), path.end()); }

std::string TextOf(const std::filesystem::path& path) {
  const std::u8string utf8 = path.u8string();
  return std::string(utf8.begin(), utf8.end());
}

std::wstring WideOf(const std::string& utf8_path) { return PathOf(utf8_path).wstring(); }

TempDir::TempDir() {
  std::random_device random;
  // CreateDirectoryW fails on a name already taken, so path_ only gets a folder this call made,
  // and the destructor cannot remove one that was there before.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const auto candidate = std::filesystem::temp_directory_path() / ("qd-test-" + std::to_string(random()));
    if (::CreateDirectoryW(candidate.wstring().c_str(), nullptr)) {
      path_ = TextOf(candidate);
      return;
    }
  }
  throw std::runtime_error("cannot make a temporary folder");
}

namespace {

// Read-only files would stop the removal; links are removed, never followed.
void RemoveTree(const std::string& path) {
  std::error_code error;
  const std::filesystem::path root = PathOf(path);
  // With the error_code overloads a failure ends the loop instead of throwing, which matters
  // because the destructor of TempDir runs this.
  for (auto it = std::filesystem::recursive_directory_iterator(root, error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    ::SetFileAttributesW(it->path().wstring().c_str(), FILE_ATTRIBUTE_NORMAL);
  }
  std::filesystem::remove_all(root, error);
}

}  // namespace

TempDir::~TempDir() { RemoveTree(path_); }

const int kDotEntriesListed = 0;

// Entry by entry, so that a drive's root can be cleared too.
void ClearFolder(const std::string& folder) {
  // The paths are gathered first so that nothing is deleted while the iterator is still reading
  // the folder. The folder itself stays.
  std::vector<std::string> entries;
  for (const auto& entry : std::filesystem::directory_iterator(PathOf(folder))) entries.push_back(TextOf(entry.path()));
  for (const std::string& entry : entries) RemoveTree(entry);
}

bool Exists(const std::string& path) { return ::GetFileAttributesW(WideOf(path).c_str()) != INVALID_FILE_ATTRIBUTES; }

void MakeReadOnly(const std::string& path) {
  const std::wstring wide = WideOf(path);
  const DWORD attributes = ::GetFileAttributesW(wide.c_str());
  // The flag is added to the attributes already set, so others such as hidden survive.
  if (attributes == INVALID_FILE_ATTRIBUTES || !::SetFileAttributesW(wide.c_str(), attributes | FILE_ATTRIBUTE_READONLY)) {
    throw std::runtime_error("cannot make read-only: " + path);
  }
}

namespace {

// The holder program lies beside the running test program.
std::wstring HolderPath() {
  std::wstring own(MAX_PATH, L'\0');
  for (;;) {
    const DWORD got = ::GetModuleFileNameW(nullptr, own.data(), static_cast<DWORD>(own.size()));
    if (got == 0) throw std::runtime_error("GetModuleFileNameW failed");
    // A result equal to the buffer's size means the path was cut, so the buffer doubles (260, then
    // 520) and the call is repeated.
    if (got < own.size()) {
      own.resize(got);
      break;
    }
    own.resize(own.size() * 2);
  }
  return own.substr(0, own.find_last_of(L"\\/") + 1) + L"qd_file_holder.exe";
}

}  // namespace

HeldByProcess::HeldByProcess(const std::string& path, DWORD access, DWORD share) {
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  HANDLE input_read = nullptr;
  HANDLE output_read = nullptr;
  HANDLE output_write = nullptr;
  if (!::CreatePipe(&input_read, &release_, &inherited, 0) || !::CreatePipe(&output_read, &output_write, &inherited, 0)) {
    throw std::runtime_error("CreatePipe failed");
  }
  // Only the child's ends are inherited.
  ::SetHandleInformation(release_, HANDLE_FLAG_INHERIT, 0);
  ::SetHandleInformation(output_read, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input_read;
  startup.hStdOutput = output_write;
  startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
  const std::wstring holder = HolderPath();
  // CreateProcessW may write into the command line, so it needs a mutable string. The quotes keep
  // paths with spaces whole, and sharing reading and writing arrives as 1 | 2 = 3.
  std::wstring command = L"\"" + holder + L"\" \"" + WideOf(path) + L"\" " +
                         (access == GENERIC_WRITE ? L"write " : L"read ") + std::to_wstring(share);
  PROCESS_INFORMATION process{};
  const bool started = ::CreateProcessW(holder.c_str(), command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                        &startup, &process) != 0;
  ::CloseHandle(input_read);
  ::CloseHandle(output_write);
  char state = 'n';
  DWORD got = 0;
  // The parent has closed its own copy of the write end, so a holder that dies silently makes this
  // read fail rather than wait forever.
  const bool told = started && ::ReadFile(output_read, &state, 1, &got, nullptr) && got == 1;
  ::CloseHandle(output_read);
  if (started) {
    ::CloseHandle(process.hThread);
    process_ = process.hProcess;
  }
  if (!told || state != 'y') {
    // A constructor that throws gets no destructor call, so the handles are let go here.
    Release();
    throw std::runtime_error("the holder could not open " + path);
  }
}

HeldByProcess::~HeldByProcess() { Release(); }

void HeldByProcess::Release() {
  // Closing the pipe comes first, since the wait below is for the holder to notice it. After ten
  // seconds it is terminated.
  if (release_ != nullptr) ::CloseHandle(std::exchange(release_, nullptr));
  if (process_ != nullptr) {
    if (::WaitForSingleObject(process_, 10000) != WAIT_OBJECT_0) ::TerminateProcess(process_, 1);
    ::CloseHandle(std::exchange(process_, nullptr));
  }
}

// Sharing reading and writing, as ordinary programs do.
struct HeldOpenByChild::Child {
  Child(const std::string& path, bool for_writing)
      : held(path, for_writing ? GENERIC_WRITE : GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE) {}
  HeldByProcess held;
};

HeldOpenByChild::HeldOpenByChild(const std::string& path, bool for_writing)
    : child_(std::make_unique<Child>(path, for_writing)) {}

// Defaulted here because the unique_ptr can only delete Child where that type is complete.
HeldOpenByChild::~HeldOpenByChild() = default;

}  // namespace testing_support
