#include "run/decryption_run.h"

#include <algorithm>
#include <utility>

#include "engine/main_thread.h"
#include "platform/volumes.h"

namespace {

// The pool's name of a folder, by its identity: with an entry's name appended, the name of a
// file for the rule that two files in flight never share one.
std::string FolderKey(const platform::Folder& folder) {
  const platform::FileIdentity identity = folder.Identity();
  std::string key = std::to_string(identity.device);
  key.append(":").append(std::to_string(identity.inode)).append("/");
  return key;
}

}  // namespace

TDecryptionRun::TDecryptionRun(TDecrypterClass& decrypter, const TAbortRequest& abort, TRunHooks hooks)
    : decrypter_(decrypter),
      abort_(abort),
      hooks_(std::move(hooks)),
      walk_(*this, abort),
      handle_limit_(platform::OpenFileLimit()) {}

TDecryptionRun::~TDecryptionRun() = default;

int TDecryptionRun::DecryptObjects(const std::vector<std::string>& objects) {
  outputs_made_.Clear();
  walk_.WalkObjects(objects);
  FinishPool();
  RunInMainThreadBlock([&] {
    if (hooks_.FinishLog) hooks_.FinishLog(kFinishedLine);
  });
  return 0;
}

void TDecryptionRun::ScanFolder(const std::string& folder) {
  walk_.WalkFolder(folder);
  FinishPool();
}

void TDecryptionRun::SetJobs(std::size_t jobs) { jobs_ = jobs; }

std::size_t TDecryptionRun::JobsFor(const platform::Folder& folder) {
  std::size_t jobs = jobs_;
  if (jobs == kJobsPerVolume) {
    const std::uint64_t device = folder.Identity().device;
    if (volume_device_ != device) {
      volume_device_ = device;
      volume_jobs_ = DefaultJobsFor(platform::VolumeKindOf(folder.Native()));
    }
    jobs = volume_jobs_;
  }
  // A low limit means fewer workers rather than files that find no handle.
  return std::min(jobs, ShareHandles(jobs, handle_limit_).workers);
}

bool TDecryptionRun::Wants(std::string_view name) { return TDecrypterClass::FileMatchesCriteria(name); }

void TDecryptionRun::FolderEntered(const std::string& folder) {
  // Queued: the status text needs no wait. The hook goes along as a copy, so a queued block
  // still finds it when this run has ended.
  if (hooks_.FolderEntered) QueueMainThreadBlock([hook = hooks_.FolderEntered, folder] { hook(folder); });
}

void TDecryptionRun::EntryDone() {
  if (hooks_.EventPass) RunInMainThreadBlock(hooks_.EventPass);
}

// The next entry may reach the same files (a folder and a file in it, a folder listed twice): it
// starts only once this entry's files are done, as with one worker.
void TDecryptionRun::ObjectDone() {
  if (pool_) pool_->Drain();
}

void TDecryptionRun::FolderNotWalked(const std::string& folder, const std::string& reason) {
  if (!hooks_.FolderNotWalked) return;
  if (!pool_) {
    hooks_.FolderNotWalked(folder, reason);
    return;
  }
  // Files walked before it may still be in work: the line takes its place in walk order.
  TFilePool::Job job;
  job.work = [] { return TFileResult{}; };
  job.release = [this, folder, reason](const std::vector<std::string>&, const TFileResult&) {
    hooks_.FolderNotWalked(folder, reason);
  };
  pool_->Submit(std::move(job));
}

// The entries before it are done (ObjectDone drained the pool): nothing waits to go first.
void TDecryptionRun::LinkNotFollowed(const std::string& entry, const std::string& target) {
  if (hooks_.LinkNotFollowed) hooks_.LinkNotFollowed(entry, target);
}

bool TDecryptionRun::WaitForHandle() { return pool_ && pool_->WaitForHandle(); }

void TDecryptionRun::FileFound(const TWalkFile& file) {
  const std::size_t jobs = JobsFor(*file.folder);
  // A volume sized otherwise: the files of the last one are released first.
  if (pool_ && pool_->Workers() != jobs) FinishPool();
  if (jobs <= 1) {
    const TFileResult result = decrypter_.ProcessFile(*file.folder, file.name, file.path, file.follow_link, &outputs_made_);
    if (hooks_.FileProcessed) hooks_.FileProcessed(file.path, result);
    return;
  }
  if (!pool_) pool_ = std::make_unique<TFilePool>(jobs, abort_, ShareHandles(jobs, handle_limit_).pool_folders);
  TFilePool::Job job;
  job.group = FolderKey(*file.folder);
  job.names = {job.group + file.name, job.group + OutputNameFor(file.name)};
  job.work = [this, folder = file.folder, name = file.name, path = file.path, follow_link = file.follow_link] {
    return decrypter_.ProcessFile(*folder, name, path, follow_link, &outputs_made_);
  };
  job.release = [this, path = file.path](const std::vector<std::string>& lines, const TFileResult& result) {
    decrypter_.LogLines(lines);
    if (hooks_.FileProcessed) hooks_.FileProcessed(path, result);
  };
  pool_->Submit(std::move(job));
}

void TDecryptionRun::FinishPool() { pool_.reset(); }
