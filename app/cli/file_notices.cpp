#include "app/cli/file_notices.h"

namespace {

std::uint64_t ToldOf(TNoticeKind kind, bool verbose, std::uint64_t limit) {
  if (verbose) return UINT64_MAX;
  // The summary already counts the kept files; their names are only for --verbose.
  return kind == TNoticeKind::Kept ? 0 : limit;
}

const char* KindText(TNoticeKind kind) {
  switch (kind) {
    case TNoticeKind::OutputExists: return "skipped because their output exists";
    case TNoticeKind::CheckFailed: return "that failed their check";
    case TNoticeKind::Refused: return "not decrypted";
    case TNoticeKind::Kept: break;
  }
  return "";
}

}  // namespace

TFileNotices::TFileNotices(TProgressLine& progress, bool verbose) : progress_(progress), verbose_(verbose) {}

void TFileNotices::Tell(TNoticeKind kind, const std::string& text) {
  const std::uint64_t count = ++counts_[static_cast<std::size_t>(kind)];
  if (count <= ToldOf(kind, verbose_, kToldOfEachKind)) progress_.Say(text);
}

std::vector<std::string> TFileNotices::NotNamedLines() const {
  std::vector<std::string> lines;
  for (const TNoticeKind kind : {TNoticeKind::OutputExists, TNoticeKind::CheckFailed, TNoticeKind::Refused}) {
    const std::uint64_t count = counts_[static_cast<std::size_t>(kind)];
    const std::uint64_t told = ToldOf(kind, verbose_, kToldOfEachKind);
    if (count <= told) continue;
    lines.push_back(std::to_string(count) + " files " + KindText(kind) + ", of which " +
                    std::to_string(count - told) + " were not named above (--verbose names each)");
  }
  return lines;
}
