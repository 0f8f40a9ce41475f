#include "app/cli/progress_line.h"

#include <cstdio>

#include "app/cli/cli_step.h"
#include "engine/utils.h"
#include "platform/console.h"

namespace {

constexpr auto kTick = std::chrono::milliseconds(50);
constexpr auto kRedrawInterval = std::chrono::milliseconds(200);
// The plain form is for logs: a line every few seconds says enough.
constexpr auto kPlainInterval = std::chrono::seconds(2);

}  // namespace

std::string ProgressFiguresLine(const TProgressFigures& figures) {
  return FilesText(figures) + ", " + BytesText(figures) + ", " + ShareText(figures) + ", " + SpeedText(figures) +
         ", " + TimeLeftText(figures);
}

std::string StoppingText(unsigned request, std::uint32_t files_in_work) {
  if (files_in_work == 0) {
    return request == 1 ? "stopping: no file is in work; no further file is started"
                        : "still stopping: no file is in work; the run ends at its next step";
  }
  if (request == 1) return "stopping: finishing " + FilesInWorkText(files_in_work) + "; no further file is started";
  return "still stopping: waiting for " + FilesInWorkText(files_in_work) +
         " to be finished (a file is never left half written)";
}

TProgressLine::TProgressLine(TProgressMode mode) : mode_(mode) {}

TProgressLine::~TProgressLine() { Unfollow(); }

void TProgressLine::Follow(const TRunProgress& run, const std::atomic<unsigned>& stop_requests) {
  Unfollow();
  {
    const std::lock_guard lock(mutex_);
    run_ = &run;
    stop_requests_ = &stop_requests;
    stops_told_ = stop_requests.load();
    following_ = true;
    last_draw_ = std::chrono::steady_clock::now() - (mode_ == TProgressMode::Plain ? kPlainInterval : kRedrawInterval);
  }
  ticker_ = std::thread([this] { Tick(); });
}

void TProgressLine::Unfollow() {
  {
    const std::lock_guard lock(mutex_);
    following_ = false;
  }
  wake_.notify_all();
  if (!ticker_.joinable()) return;
  ticker_.join();
  const std::lock_guard lock(mutex_);
  // A stop that came after the ticker's last look (a run that ended at once) is told all the same.
  TellNewStops();
  ClearLocked();
  // A log reads where the run ended.
  if (mode_ == TProgressMode::Plain) {
    last_draw_ = {};
    Draw();
  }
  run_ = nullptr;
}

void TProgressLine::FolderEntered(const std::string& folder) {
  if (!IsShown()) return;
  const std::lock_guard lock(mutex_);
  folder_ = PrintableName(folder);
}

void TProgressLine::Say(const std::string& text) {
  Between([&] { Report(text); });
}

void TProgressLine::Between(const std::function<void()>& write) {
  const std::lock_guard lock(mutex_);
  ClearLocked();
  write();
}

void TProgressLine::Tick() {
  std::unique_lock lock(mutex_);
  while (following_) {
    wake_.wait_for(lock, kTick);
    if (!following_) break;
    TellNewStops();
    if (IsShown()) Draw();
  }
}

// Two requests between two looks are both answered.
void TProgressLine::TellNewStops() {
  const unsigned requests = stop_requests_->load();
  if (requests == stops_told_) return;
  if (stops_told_ == 0) TellStop(1);
  if (requests > 1) TellStop(requests);
  stops_told_ = requests;
}

void TProgressLine::TellStop(unsigned requests) {
  ClearLocked();
  Report(StoppingText(requests, run_->Figures().files_in_work));
  // The line comes back at once below the message.
  last_draw_ = {};
}

void TProgressLine::Draw() {
  const auto now = std::chrono::steady_clock::now();
  if (now - last_draw_ < (mode_ == TProgressMode::Plain ? kPlainInterval : kRedrawInterval)) return;
  last_draw_ = now;
  const std::string figures = ProgressFiguresLine(run_->Figures());
  if (mode_ == TProgressMode::Plain) {
    Report("progress: " + figures + (folder_.empty() ? std::string() : "  " + folder_));
    return;
  }
  std::string line = figures + "  ";
  const std::size_t width = platform::TerminalWidth() - 1;
  if (line.size() < width) {
    const std::size_t room = width - line.size();
    line += folder_.size() <= room ? folder_ : "..." + folder_.substr(folder_.size() - (room > 3 ? room - 3 : 0));
  }
  std::fprintf(stderr, "\r\033[K%s", line.substr(0, width).c_str());
  std::fflush(stderr);
  drawn_ = true;
}

void TProgressLine::ClearLocked() {
  if (mode_ != TProgressMode::Terminal || !drawn_) return;
  std::fputs("\r\033[K", stderr);
  std::fflush(stderr);
  drawn_ = false;
}
