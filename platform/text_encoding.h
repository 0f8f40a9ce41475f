// Conversion of the program's text into the character set of the log file.
//
// The log file's set stands in for the Windows ANSI code page. On POSIX it is the character set
// of the user's locale (LC_CTYPE), and the program's text already is in that set: file names are
// the file system's bytes, and the fixed texts are ASCII. So the bytes reach the file unchanged,
// except that in a UTF-8 locale a byte sequence that is not UTF-8 becomes U+FFFD. (On Windows the
// program's text is UTF-8 and is converted to the ANSI code page.)
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The locale's character set name, for example "UTF-8" or "ISO-8859-1".
std::string SystemNarrowCharset();
bool IsUtf8Charset(std::string_view charset);
// Whether the text the program shows (standard output and error, the log) is read as UTF-8: on
// POSIX when the locale's character set is UTF-8; on Windows always (the program's text is UTF-8).
bool ShownTextIsUtf8();

// A converter into one narrow character set, reused across many conversions.
class NarrowEncoder {
 public:
  // std::nullopt when the platform has no converter for `charset`.
  static std::optional<NarrowEncoder> ForCharset(const std::string& charset);

  // Appends the encoding of `text` to `out`.
  void Encode(std::string_view text, std::string& out) const;

 private:
  explicit NarrowEncoder(bool to_utf8) : to_utf8_(to_utf8) {}
  bool to_utf8_ = false;
};

}  // namespace platform
