#include "run/counting_walk.h"

#include <utility>

#include "engine/decrypter_class.h"
#include "platform/thread_priority.h"
#include "run/tree_walk.h"

namespace {

// The counting walk holds at most this part of the folder handles, so the run's walk keeps most.
constexpr std::size_t kHandleShare = 4;

}  // namespace

class TCountingWalk::TCounter final : public TWalkVisitor {
 public:
  explicit TCounter(TCountingWalk& walk) : walk_(walk) {}

  bool Wants(std::string_view name) override { return TDecrypterClass::FileMatchesCriteria(name); }

  void FileFound(const TWalkFile& file) override {
    const auto status = file.folder->StatusOf(file.name);
    walk_.bytes_.fetch_add(status ? status->size : 0, std::memory_order_relaxed);
    walk_.files_.fetch_add(1, std::memory_order_relaxed);
    StopWithTheRun();
  }

  void EntryDone() override { StopWithTheRun(); }

 private:
  void StopWithTheRun() {
    if (walk_.run_abort_.IsSet()) walk_.stop_.Set();
  }

  TCountingWalk& walk_;
};

TCountingWalk::TCountingWalk(std::vector<std::string> objects, const TAbortRequest& run_abort)
    : run_abort_(run_abort), thread_([this, objects = std::move(objects)]() mutable { Walk(std::move(objects)); }) {}

TCountingWalk::~TCountingWalk() {
  stop_.Set();
  if (thread_.joinable()) thread_.join();
}

void TCountingWalk::Finish() {
  if (thread_.joinable()) thread_.join();
}

void TCountingWalk::Walk(std::vector<std::string> objects) {
  // Its totals only inform: where the processors or the disks are scarce, the run goes first.
  platform::LowerThisThreadsPriority();
  try {
    TCounter counter(*this);
    TTreeWalk(counter, stop_, kHandleShare).WalkObjects(objects);
    if (!stop_.IsSet()) done_.store(true, std::memory_order_release);
  } catch (...) {
    // Without a total the display says "at least"; the run itself is not touched.
  }
}
