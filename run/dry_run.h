// A look at what a decryption run would do, opening no file and writing nothing: the same walk
// (tree_walk.h) over the object list, taking the same files. Each file that would be decrypted
// goes to `would_decrypt`, then to hooks.FileProcessed with an empty result; with
// `keep_existing_outputs`, a file whose output name is taken goes only to hooks.FileProcessed,
// as OutputExists. FolderEntered, FolderNotWalked and LinkNotFollowed report the walk; EventPass and FinishLog are
// not used. Every hook runs on the calling thread. Returns how many files would be decrypted.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "run/abort_request.h"
#include "run/decryption_run.h"

std::uint64_t DryRun(const std::vector<std::string>& objects, bool keep_existing_outputs,
                     const TAbortRequest& abort, const TRunHooks& hooks,
                     const std::function<void(const std::string& path)>& would_decrypt);
