// The rules on file names, in one place: which names are encrypted files, what the output of one
// is called, and when that output already exists.
//
// A name's extension is the text from its last full stop to its end, provided no separator of
// either system ('/', '\\' or ':') follows that full stop; otherwise the name has none. So a full
// stop in a folder name ("dir.zonk/a") is no extension of the file.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/file_system.h"

// Where the extension starts (its full stop), or npos for a name without one.
std::size_t ExtensionStart(std::string_view name);

// Whether the name bears a targeted extension (".zonk"), the case of ASCII letters ignored.
bool HasTargetedExtension(std::string_view name);

// The output name for an encrypted file: the name without its extension; a name without one is
// returned unchanged.
std::string OutputNameFor(std::string_view Filename);

// The extension in lower-case ASCII, without its full stop ("photo.JPG" -> "jpg"); empty for a
// name without one.
std::string LastExtension(std::string_view name);

// Whether something (of any kind, a link or a folder too) already has the output name of the
// encrypted file `name` in `folder`. A name without an extension has no output of its own: false.
// Inline, so what uses only the name rules (the fuzzers) needs no file system.
inline bool OutputNameTaken(const platform::Folder& folder, const std::string& name) {
  const std::size_t dot = ExtensionStart(name);
  if (dot == std::string::npos) return false;
  return folder.KindOf(name.substr(0, dot)) != platform::EntryKind::Missing;
}
