// Conversion of the program's UTF-8 text into the system's narrow character set.
//
// The narrow set stands in for the Windows ANSI code page: on POSIX it is the character set of
// the user's locale (LC_CTYPE). Characters the set cannot represent, and bytes that are not
// valid UTF-8, become the set's replacement character: "?" in general, U+FFFD for UTF-8.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The locale's character set name as iconv knows it, for example "UTF-8" or "ISO-8859-1".
std::string SystemNarrowCharset();
bool IsUtf8Charset(std::string_view charset);

// A converter from UTF-8 to one narrow character set, reused across many conversions.
class NarrowEncoder {
 public:
  // std::nullopt when the platform has no converter for `charset`.
  static std::optional<NarrowEncoder> ForCharset(const std::string& charset);
  ~NarrowEncoder();
  NarrowEncoder(NarrowEncoder&& other) noexcept;
  NarrowEncoder& operator=(NarrowEncoder&& other) noexcept;
  NarrowEncoder(const NarrowEncoder&) = delete;
  NarrowEncoder& operator=(const NarrowEncoder&) = delete;

  // Appends the encoding of `utf8` to `out`.
  void Encode(std::string_view utf8, std::string& out);

 private:
  NarrowEncoder(void* handle, bool to_utf8) : handle_(handle), to_utf8_(to_utf8) {}
  void* handle_ = nullptr;
  bool to_utf8_ = false;
};

}  // namespace platform
