/*
 * Splits names at the dot ExtensionStart finds, by their text alone, to recognise targeted files
 * and derive output names.
 */
#include "engine/file_names.h"

#include <algorithm>

#include "engine/decrypter_texts.h"

namespace {

void ToLowerAscii(std::string& text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
}

}  // namespace

std::size_t ExtensionStart(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return dot;
  // A separator after the last dot puts that dot in a folder's name: "a.b/c" has no extension.
  if (name.find_first_of("/\\:", dot) != std::string_view::npos) return std::string_view::npos;
  return dot;
}

bool HasTargetedExtension(std::string_view name) {
  const std::size_t dot = ExtensionStart(name);
  if (dot == std::string_view::npos) return false;
  // Each entry of the list is "*" + extension + ";", so only a whole entry can match.
  std::string entry = "*";
  entry.append(name.substr(dot)).push_back(';');
  // Only the name's side is lowered, so an entry of the list must be in lower case to match.
  ToLowerAscii(entry);
  return texts::kTargettedExtensions.find(entry) != std::string_view::npos;
}

std::string OutputNameFor(std::string_view Filename) {
  // Without an extension, npos is capped to the full length and the name comes back unchanged,
  // which DecryptSteps refuses as NoOutputName.
  return std::string(Filename.substr(0, std::min(ExtensionStart(Filename), Filename.size())));
}

std::string LastExtension(std::string_view name) {
  const std::size_t dot = ExtensionStart(name);
  if (dot == std::string_view::npos) return {};
  std::string extension(name.substr(dot + 1));
  ToLowerAscii(extension);
  return extension;
}
