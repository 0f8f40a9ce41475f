/*
 * Walks the object list once and feeds two searches: one takes the head and end of typed files,
 * the other the first bytes of text files. TSampler only collects; SampleForKey owns both searches
 * and the result, and asks for a decision after a walk that was not aborted. The text estimate is
 * a fallback, sought when the main search has neither evidence nor competing keys.
 */
#include "run/key_sampling.h"

#include <unordered_set>

#include "engine/decrypter_class.h"
#include "engine/file_head.h"
#include "engine/file_names.h"
#include "engine/type_registry.h"
#include "run/tree_walk.h"

namespace {

class TSampler final : public TWalkVisitor {
 public:
  TSampler(TKeySampling& sampling, TKeySearch& search, TTextKeySearch& text, const TAbortRequest& abort)
      : sampling_(sampling), search_(search), text_(text), abort_(abort) {}

  bool Wants(std::string_view name) override { return TDecrypterClass::FileMatchesCriteria(name); }

  void FileFound(const TWalkFile& file) override {
    if (abort_.IsSet()) return;  // the sampling is thrown away: no file is opened for it
    // A folder inside another one listed is met twice: its files count once.
    if (!paths_met_.insert(file.path).second) return;
    ++sampling_.files_found;
    const TFileType* type = KnownTypes().ForName(OutputNameFor(file.name));
    if (type == nullptr) return;  // no evidence either way: not opened
    const bool text = !type->absence_is_mismatch;
    // Tested before the open, so text files past the limit cost no read, though they still count
    // in files_found.
    if (text && text_.Files() >= kTextFilesRead) return;
    platform::FileStatus status;
    auto input = file.folder->OpenForReading(file.name, file.follow_link, status);
    if (!input) return;
    if (text) {
      if (const auto head = ReadFileEnds(*input, status.size, kTextHeadLength, 0)) text_.Add(file.path, head->head);
      return;
    }
    const auto ends = ReadFileEnds(*input, status.size, kSearchHeadLength, kSearchTailLength);
    if (!ends) return;
    const std::string& path = file.path;
    // Length of the folder part with its separator: path "/a/b.txt" and name "b.txt" give 8 - 5 =
    // 3, so "/a/". The size test keeps the unsigned subtraction from wrapping.
    const std::size_t cut = path.size() >= file.name.size() ? path.size() - file.name.size() : 0;
    search_.Add({path, status.owner, std::string_view(path).substr(0, cut), ends->head, ends->tail, ends->size});
    // Text files have returned earlier, so they are not in this count.
    ++sampling_.files_read;
  }

 private:
  TKeySampling& sampling_;
  TKeySearch& search_;
  TTextKeySearch& text_;
  const TAbortRequest& abort_;
  std::unordered_set<std::string> paths_met_;
};

}  // namespace

TKeySampling SampleForKey(const std::vector<std::string>& objects, const TAbortRequest& abort) {
  TKeySampling sampling;
  TKeySearch search;
  TTextKeySearch text;
  TSampler sampler(sampling, search, text, abort);
  TTreeWalk(sampler, abort).WalkObjects(objects);
  sampling.aborted = abort.IsSet();
  // Set before the early return, so an aborted sampling still tells which types it read, but
  // carries no decision.
  sampling.types_read = search.TypesSeen();
  if (sampling.aborted) return sampling;
  sampling.decision = search.Decide();
  if (!sampling.decision.evidence && sampling.decision.competing.empty()) sampling.text_key = text.Estimate();
  return sampling;
}
