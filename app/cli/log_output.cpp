#include "app/cli/log_output.h"

#include <utility>

#include "platform/console.h"

namespace {

constexpr std::size_t kBlockSize = 64 * 1024;
// Whoever reads the log as it grows sees a finished file's block within this time.
constexpr auto kMaxDelay = std::chrono::milliseconds(50);

}  // namespace

TLogOutput::TLogOutput(bool line_by_line, std::function<void(const std::string& reason)> on_failure)
    : line_by_line_(line_by_line), on_failure_(std::move(on_failure)) {}

void TLogOutput::AddLine(std::string_view line) {
  if (failed_) return;
  pending_.append(line).push_back('\n');
  // An empty line ends a file's block: a good moment to let a reader see it.
  const bool block_ended = line.empty() && std::chrono::steady_clock::now() - last_write_ >= kMaxDelay;
  if (line_by_line_ || block_ended || pending_.size() >= kBlockSize) Flush();
}

void TLogOutput::Flush() {
  if (failed_ || pending_.empty()) return;
  const auto written = platform::WriteToStream(platform::StandardStream::Output, pending_);
  pending_.clear();
  last_write_ = std::chrono::steady_clock::now();
  if (!written) {
    failed_ = true;
    if (on_failure_) on_failure_(written.Error().Reason());
  }
}
