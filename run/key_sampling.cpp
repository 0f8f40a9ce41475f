#include "run/key_sampling.h"

#include "engine/file_head.h"
#include "engine/file_signatures.h"
#include "run/decryption_run.h"

TKeySampling SampleForKey(const std::vector<std::string>& objects, const TAbortRequest& abort) {
  TKeySampling sampling;
  TKeySearch search;
  TAbortRequest stop;  // ends the walk: settled, or asked to by `abort`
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
        platform::FileStatus status;
        auto input = file.folder.OpenForReading(file.name, file.listed, status);
        if (!input) return {};
        const auto head = ReadFileHead(*input, kSignatureHeadLength);
        if (!head) return {};
        search.AddSample(file.path, *head, status.size);
        ++sampling.files_read;
        if (search.IsSettled()) stop.Set();
        return {};
      },
      stop, std::move(hooks));
  walk.DecryptObjects(objects);
  sampling.aborted = abort.IsSet();
  if (!sampling.aborted) sampling.evidence = search.Result();
  return sampling;
}
