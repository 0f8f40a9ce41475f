#include "run/decryption_run.h"

#include <algorithm>
#include <utility>

#include "engine/main_thread.h"
#include "platform/file_system.h"

namespace {

bool IsBlank(const std::string& entry) {
  return std::all_of(entry.begin(), entry.end(), [](char c) { return static_cast<unsigned char>(c) <= 32; });
}

}  // namespace

TDecryptionRun::TDecryptionRun(TDecrypterClass& decrypter, const TAbortRequest& abort, TRunHooks hooks)
    : decrypter_(decrypter), abort_(abort), hooks_(std::move(hooks)) {}

int TDecryptionRun::DecryptObjects(const std::vector<std::string>& objects) {
  for (const std::string& entry : objects) {
    if (abort_.IsSet()) break;
    if (IsBlank(entry)) continue;
    // Files reach the list only through the extension test, so it is not repeated here.
    if (platform::FileExists(entry)) Process(entry, TLinkPolicy::Follow);
    if (platform::DirectoryExists(entry)) ScanFolder(entry);
  }
  RunInMainThreadBlock([&] {
    if (hooks_.FinishLog) hooks_.FinishLog(kFinishedLine);
  });
  return 0;
}

void TDecryptionRun::ScanFolder(const std::string& folder) {
  std::string path = folder;
  path.reserve(4096);
  ScanLevel(path);
}

// `path` is one buffer shared by all levels: each level appends its entry names and cuts them
// off again, so the walk allocates with depth only.
void TDecryptionRun::ScanLevel(std::string& path) {
  if (path.empty() || path.back() != '/') path.push_back('/');
  if (hooks_.FolderEntered) {
    RunInMainThreadBlock([&] { hooks_.FolderEntered(path); });
  }

  auto search = platform::DirectorySearch::Open(path);
  if (!search || search->IsPseudoFileSystem()) return;
  platform::DirectorySearch::Entry entry;
  if (!search->Next(entry)) return;
  if (abort_.IsSet()) return;

  const std::size_t base = path.size();
  for (;;) {
    if (entry.kind == platform::EntryKind::Directory) {
      if (entry.name != "." && entry.name != "..") {
        path.append(entry.name);
        ScanLevel(path);
        path.resize(base);
      }
    } else if (entry.kind == platform::EntryKind::File) {
      path.append(entry.name);
      if (TDecrypterClass::FileMatchesCriteria(path)) Process(path, TLinkPolicy::Refuse);
      path.resize(base);
    }
    // Links are neither followed nor decrypted; FIFOs, sockets and devices are no files to
    // decrypt (opening a FIFO would stall the walk).
    if (hooks_.EventPass) RunInMainThreadBlock(hooks_.EventPass);

    if (!search->Next(entry)) return;
    if (abort_.IsSet()) return;
  }
}

void TDecryptionRun::Process(const std::string& file, TLinkPolicy links) {
  const TFileResult result = decrypter_.ProcessFile(file, links);
  if (hooks_.FileProcessed) hooks_.FileProcessed(file, result);
}
