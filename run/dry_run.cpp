/*
 * Walks the object list with a visitor that opens no file for reading and counts what a run would
 * decrypt, passing what the walk meets on to the caller's callbacks. DryRun builds the visitor,
 * lets the walk drive it through the whole list, and reads the total from it afterwards.
 */
#include "run/dry_run.h"

#include "engine/decrypter_class.h"
#include "engine/file_names.h"
#include "run/tree_walk.h"

namespace {

class TLister final : public TWalkVisitor {
 public:
  TLister(bool keep_existing_outputs, const TRunHooks& hooks,
          const std::function<void(const std::string& path)>& would_decrypt)
      : keep_existing_outputs_(keep_existing_outputs), hooks_(hooks), would_decrypt_(would_decrypt) {}

  bool Wants(std::string_view name) override { return TDecrypterClass::FileMatchesCriteria(name); }

  void FileFound(const TWalkFile& file) override {
    TFileResult result;
    // The folder is asked about the output name only when existing outputs are kept; otherwise a
    // taken name makes no difference and the file is counted.
    if (keep_existing_outputs_ && OutputNameTaken(*file.folder, file.name)) {
      result.outcome = TFileOutcome::OutputExists;
    } else {
      ++count;
      // May be empty, like the hooks: calling an empty std::function would throw.
      if (would_decrypt_) would_decrypt_(file.path);
    }
    if (hooks_.FileProcessed) hooks_.FileProcessed(file.path, result);
  }

  void FolderEntered(const std::string& folder) override {
    if (hooks_.FolderEntered) hooks_.FolderEntered(folder);
  }

  void FolderNotWalked(const std::string& folder, const std::string& reason) override {
    if (hooks_.FolderNotWalked) hooks_.FolderNotWalked(folder, reason);
  }

  void LinkNotFollowed(const std::string& entry, const std::string& target) override {
    if (hooks_.LinkNotFollowed) hooks_.LinkNotFollowed(entry, target);
  }

  std::uint64_t count = 0;

 private:
  const bool keep_existing_outputs_;
  // References, not copies: what they name must outlive the lister, as DryRun's own arguments do.
  const TRunHooks& hooks_;
  const std::function<void(const std::string& path)>& would_decrypt_;
};

}  // namespace

std::uint64_t DryRun(const std::vector<std::string>& objects, bool keep_existing_outputs,
                     const TAbortRequest& abort, const TRunHooks& hooks,
                     const std::function<void(const std::string& path)>& would_decrypt) {
  TLister lister(keep_existing_outputs, hooks, would_decrypt);
  TTreeWalk(lister, abort).WalkObjects(objects);
  return lister.count;
}
