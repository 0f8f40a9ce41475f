#include "platform/text_encoding.h"

#include <iconv.h>
#include <langinfo.h>

#include <cerrno>
#include <cctype>
#include <utility>

namespace platform {
namespace {

iconv_t AsIconv(void* handle) { return static_cast<iconv_t>(handle); }

// Length of the well-formed UTF-8 sequence at the start of `text`, or 1 for a stray byte.
std::size_t SequenceLength(const char* text, std::size_t available) {
  const auto lead = static_cast<unsigned char>(text[0]);
  std::size_t length = 1;
  if (lead >= 0xC2 && lead <= 0xDF) length = 2;
  else if (lead >= 0xE0 && lead <= 0xEF) length = 3;
  else if (lead >= 0xF0 && lead <= 0xF4) length = 4;
  if (length > available) return 1;
  for (std::size_t i = 1; i < length; ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) return 1;
  }
  return length;
}

}  // namespace

std::string SystemNarrowCharset() {
  const char* codeset = ::nl_langinfo(CODESET);
  return codeset != nullptr && *codeset != '\0' ? codeset : "ANSI_X3.4-1968";
}

bool IsUtf8Charset(std::string_view charset) {
  std::string folded;
  for (const char c : charset) {
    if (c != '-' && c != '_') folded.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  }
  return folded == "utf8";
}

std::optional<NarrowEncoder> NarrowEncoder::ForCharset(const std::string& charset) {
  const iconv_t handle = ::iconv_open(charset.c_str(), "UTF-8");
  if (handle == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  return NarrowEncoder(handle, IsUtf8Charset(charset));
}

NarrowEncoder::NarrowEncoder(NarrowEncoder&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), to_utf8_(other.to_utf8_) {}

NarrowEncoder& NarrowEncoder::operator=(NarrowEncoder&& other) noexcept {
  std::swap(handle_, other.handle_);
  std::swap(to_utf8_, other.to_utf8_);
  return *this;
}

NarrowEncoder::~NarrowEncoder() {
  if (handle_ != nullptr) ::iconv_close(AsIconv(handle_));
}

void NarrowEncoder::Encode(std::string_view utf8, std::string& out) {
  const std::string_view replacement = to_utf8_ ? std::string_view("\xEF\xBF\xBD") : std::string_view("?");
  char chunk[1024];
  // iconv takes a non-const input pointer but does not write through it.
  char* in = const_cast<char*>(utf8.data());
  std::size_t in_left = utf8.size();
  while (in_left > 0) {
    char* put = chunk;
    std::size_t put_left = sizeof chunk;
    const std::size_t done = ::iconv(AsIconv(handle_), &in, &in_left, &put, &put_left);
    out.append(chunk, static_cast<std::size_t>(put - chunk));
    if (done != static_cast<std::size_t>(-1)) continue;
    if (errno == E2BIG) continue;
    // EILSEQ (not representable or not UTF-8) or EINVAL (cut sequence): one character becomes
    // the replacement and the conversion goes on after it.
    const std::size_t skip = errno == EILSEQ ? SequenceLength(in, in_left) : in_left;
    in += skip;
    in_left -= skip;
    out.append(replacement);
    ::iconv(AsIconv(handle_), nullptr, nullptr, nullptr, nullptr);
  }
  char* put = chunk;
  std::size_t put_left = sizeof chunk;
  ::iconv(AsIconv(handle_), nullptr, nullptr, &put, &put_left);
  out.append(chunk, static_cast<std::size_t>(put - chunk));
}

}  // namespace platform
