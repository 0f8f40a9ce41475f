#include "run/decryption_run.h"

#include <algorithm>
#include <utility>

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
  shown_folder_.clear();
  walk_.WalkObjects(objects);
  FinishPool();
  decrypter_.MainThread().RunBlock([&] {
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
  if (!hooks_.FolderEntered) return;
  if (!pool_ || !pool_->HasUnreleased()) return ShowFolder(folder);
  // Files walked before it are still in work: the folder is named once their lines are shown;
  // after a stop, only by a file of it that was begun.
  TFilePool::Job job;
  job.work = [](const TFileContext&) { return TFileResult{}; };
  job.release = [this, folder](const std::vector<std::string>&, const TFileResult&) {
    if (!abort_.IsSet()) ShowFolder(folder);
  };
  pool_->Submit(std::move(job));
}

void TDecryptionRun::ShowFolder(const std::string& folder) {
  shown_folder_ = folder;
  // Queued: the status text needs no wait. The hook goes along as a copy, so a queued block
  // still finds it when this run has ended.
  decrypter_.MainThread().QueueBlock([hook = hooks_.FolderEntered, folder] { hook(folder); });
}

void TDecryptionRun::EntryDone() {
  if (hooks_.EventPass) decrypter_.MainThread().RunBlock(hooks_.EventPass);
}

// The next entry may reach the same files (a folder and a file in it, a folder listed twice): it
// starts only once this entry's files are done, as with one worker.
void TDecryptionRun::ObjectDone() {
  if (pool_) pool_->Drain();
}

void TDecryptionRun::InWalkOrder(std::function<void()> tell) {
  if (!pool_) {
    tell();
    return;
  }
  // Files walked before it may still be in work: the line takes its place in walk order.
  TFilePool::Job job;
  job.work = [](const TFileContext&) { return TFileResult{}; };
  job.release = [tell = std::move(tell)](const std::vector<std::string>&, const TFileResult&) { tell(); };
  pool_->Submit(std::move(job));
}

void TDecryptionRun::FolderNotWalked(const std::string& folder, const std::string& reason) {
  if (!hooks_.FolderNotWalked) return;
  InWalkOrder([this, folder, reason] { hooks_.FolderNotWalked(folder, reason); });
}

// A run stopped hard between giving a replacement its temporary name and its own name leaves that
// temporary behind (the system has no call that puts an unnamed file in another's place); the
// next run over the folder removes it.
void TDecryptionRun::TemporaryFound(const TWalkFile& file) {
  if (!platform::RemoveLeftoverTemporary(*file.folder, file.name) || !hooks_.TemporaryRemoved) return;
  InWalkOrder([this, path = file.path] { hooks_.TemporaryRemoved(path); });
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
    const TFileResult result = decrypter_.ProcessFile(decrypter_.OwnContext(), *file.folder, file.name, file.path,
                                                      file.follow_link, &outputs_made_);
    if (hooks_.FileProcessed) hooks_.FileProcessed(file.path, result);
    return;
  }
  if (!pool_) pool_ = std::make_unique<TFilePool>(jobs, abort_, ShareHandles(jobs, handle_limit_).pool_folders);
  TFilePool::Job job;
  job.group = FolderKey(*file.folder);
  job.names = {job.group + file.name, job.group + OutputNameFor(file.name)};
  job.work = [this, folder = file.folder, name = file.name, path = file.path,
              follow_link = file.follow_link](const TFileContext& context) {
    return decrypter_.ProcessFile(context, *folder, name, path, follow_link, &outputs_made_);
  };
  job.release = [this, path = file.path, folder_length = file.listed ? 0 : file.path.size() - file.name.size()](
                    const std::vector<std::string>& lines, const TFileResult& result) {
    // With its lines the file's folder is named (a file listed on its own leaves the name as it was).
    const std::string_view folder = std::string_view(path).substr(0, folder_length);
    if (!folder.empty() && hooks_.FolderEntered && folder != shown_folder_) ShowFolder(std::string(folder));
    decrypter_.LogLines(lines);
    if (hooks_.FileProcessed) hooks_.FileProcessed(path, result);
  };
  pool_->Submit(std::move(job));
}

void TDecryptionRun::FinishPool() { pool_.reset(); }
