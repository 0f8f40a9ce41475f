// The hidden name a replacement file is written under where it cannot stay unnamed. Shared by
// the file-system layer of every system; not part of its interface.
#pragma once

#include <string>

namespace platform {

// "." + the first bytes of `name` (never a cut UTF-8 sequence) + "." + six random letters and
// digits + ".part": hidden, with no extension of the encrypted files, short enough for any name,
// and unique whether or not the file system tells case apart.
std::string TemporaryNameFor(const std::string& name);

}  // namespace platform
