#include "run/key_sampling.h"

#include <unordered_set>

#include "engine/file_head.h"
#include "engine/file_signatures.h"
#include "run/decryption_run.h"

namespace {

// The name without its last extension, as the search reads the type from it.
std::string_view InnerName(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string_view() : std::string_view(name).substr(0, dot);
}

}  // namespace

TKeySampling SampleForKey(const std::vector<std::string>& objects, const TAbortRequest& abort) {
  TKeySampling sampling;
  TKeySearch search;
  std::unordered_set<std::string> paths_met;
  TAbortRequest stop;  // set only when asked to by `abort`
  TRunHooks hooks;
  // Between directory entries too, so a large folder without encrypted files still stops.
  hooks.EventPass = [&] {
    if (abort.IsSet()) stop.Set();
  };
  TDecryptionRun walk(
      [&](const TFoundFile& file) -> TFileResult {
        if (abort.IsSet()) {
          stop.Set();
          return {};
        }
        // A folder inside another one listed is met twice: its files count once.
        if (!paths_met.insert(file.path).second) return {};
        ++sampling.files_found;
        const auto set = KnownPlaintextFor(InnerName(file.name), 1 << 20);
        if (!set || !set->absence_is_mismatch) return {};  // no evidence either way: not opened
        platform::FileStatus status;
        auto input = file.folder.OpenForReading(file.name, file.listed, status);
        if (!input) return {};
        const auto ends = ReadFileEnds(*input, status.size, kSearchHeadLength, kSearchTailLength);
        if (!ends) return {};
        const std::string& path = file.path;
        const std::size_t cut = path.size() >= file.name.size() ? path.size() - file.name.size() : 0;
        search.Add({path, status.owner, std::string_view(path).substr(0, cut), ends->head, ends->tail, ends->size});
        ++sampling.files_read;
        return {};
      },
      stop, std::move(hooks));
  walk.DecryptObjects(objects);
  sampling.aborted = abort.IsSet();
  sampling.types_read = search.TypesSeen();
  if (!sampling.aborted) sampling.decision = search.Decide();
  return sampling;
}
