// The hidden name a replacement file is written under where it cannot stay unnamed, or takes for
// the moment it replaces an existing file. Shared by the file-system layer of every system, and
// by the walk, which hands a run the names of this form it meets (what a run stopped hard left).
#pragma once

#include <string>
#include <string_view>

namespace platform {

// "." + the first bytes of `name` (never a cut UTF-8 sequence) + "." + six random letters and
// digits + ".part": hidden, with no extension of the encrypted files, short enough for any name,
// and unique whether or not the file system tells case apart.
std::string TemporaryNameFor(const std::string& name);
// Whether `name` has the form TemporaryNameFor gives: "." + the stem + "." + six of its
// letters and digits + ".part".
bool IsTemporaryName(std::string_view name);

}  // namespace platform
