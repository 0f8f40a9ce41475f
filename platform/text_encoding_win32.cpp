// Windows: the log file's character set is the ANSI code page (GetACP). The program's text is
// UTF-8; it is converted through UTF-16, and a character the code page lacks becomes the code
// page's default character ("?"), never a look-alike (no best-fit mapping, which would show a
// file name as another, existing one). In code page 65001 the text stays UTF-8, with ill-formed
// bytes made U+FFFD.
#include <windows.h>

#include "platform/text_encoding.h"
#include "platform/win32_text.h"

namespace platform {

std::string SystemNarrowCharset() {
  const UINT code_page = ::GetACP();
  return code_page == CP_UTF8 ? "UTF-8" : "CP" + std::to_string(code_page);
}

bool ShownTextIsUtf8() { return true; }

// Only the ANSI code page itself, or UTF-8, has a converter here.
std::optional<NarrowEncoder> NarrowEncoder::ForCharset(const std::string& charset) {
  if (IsUtf8Charset(charset)) return NarrowEncoder(true);
  if (charset == SystemNarrowCharset()) return NarrowEncoder(false);
  return std::nullopt;
}

void NarrowEncoder::Encode(std::string_view text, std::string& out) const {
  const std::wstring wide = WideFromUtf8Lossy(text);
  if (wide.empty()) return;
  if (to_utf8_) {
    out.append(Utf8FromWideLossy(wide));
    return;
  }
  const UINT code_page = ::GetACP();
  const auto length = static_cast<int>(wide.size());
  const int needed = ::WideCharToMultiByte(code_page, WC_NO_BEST_FIT_CHARS, wide.data(), length, nullptr, 0, nullptr,
                                           nullptr);
  if (needed <= 0) return;
  const std::size_t start = out.size();
  out.resize(start + static_cast<std::size_t>(needed));
  ::WideCharToMultiByte(code_page, WC_NO_BEST_FIT_CHARS, wide.data(), length, out.data() + start, needed, nullptr,
                        nullptr);
}

}  // namespace platform
