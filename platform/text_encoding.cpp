#include "platform/text_encoding.h"

#include <cctype>

namespace platform {

// "UTF-8", "utf8", "UTF_8"; and Windows' code page 65001, which no POSIX locale is named.
bool IsUtf8Charset(std::string_view charset) {
  std::string folded;
  for (const char c : charset) {
    if (c != '-' && c != '_') folded.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  }
  return folded == "utf8" || folded == "cp65001";
}

}  // namespace platform
