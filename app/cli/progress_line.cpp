#include "app/cli/progress_line.h"

#include <cstdio>

#include "engine/utils.h"
#include "platform/console.h"

namespace {

constexpr auto kRedrawInterval = std::chrono::milliseconds(200);

}  // namespace

TProgressLine::TProgressLine(bool shown)
    : shown_(shown), start_(std::chrono::steady_clock::now()), last_draw_(start_ - kRedrawInterval) {}

void TProgressLine::FolderEntered(const std::string& folder) {
  if (!shown_) return;
  folder_ = PrintableName(folder);
  MaybeDraw();
}

void TProgressLine::FileDone(std::uint64_t bytes) {
  if (!shown_) return;
  ++files_;
  bytes_ += bytes;
  MaybeDraw();
}

void TProgressLine::Clear() {
  if (!shown_ || !drawn_) return;
  std::fputs("\r\033[K", stderr);
  std::fflush(stderr);
  drawn_ = false;
}

void TProgressLine::MaybeDraw() {
  const auto now = std::chrono::steady_clock::now();
  if (now - last_draw_ < kRedrawInterval) return;
  last_draw_ = now;
  const double seconds = std::chrono::duration<double>(now - start_).count();
  const double mib_per_second = seconds > 0 ? static_cast<double>(bytes_) / (1024.0 * 1024.0) / seconds : 0.0;
  char counters[96];
  std::snprintf(counters, sizeof counters, "%llu files, %.1f MiB/s  ", static_cast<unsigned long long>(files_),
                mib_per_second);
  std::string line = counters;
  const std::size_t width = platform::TerminalWidth() - 1;
  if (line.size() < width) {
    const std::size_t room = width - line.size();
    line += folder_.size() <= room ? folder_ : "..." + folder_.substr(folder_.size() - (room > 3 ? room - 3 : 0));
  }
  std::fprintf(stderr, "\r\033[K%s", line.substr(0, width).c_str());
  std::fflush(stderr);
  drawn_ = true;
}
