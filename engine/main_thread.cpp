#include "engine/main_thread.h"

#include <atomic>
#include <exception>

namespace {
std::atomic<TMainThreadHandOver*> g_hand_over{nullptr};
}

void InstallMainThreadHandOver(TMainThreadHandOver* hand_over) { g_hand_over.store(hand_over); }

void RunInMainThreadBlock(const std::function<void()>& work) {
  TMainThreadHandOver* hand_over = g_hand_over.load();
  if (hand_over == nullptr || hand_over->IsMainThread()) {
    work();
    return;
  }
  std::exception_ptr failure;
  hand_over->RunOnMainThreadAndWait([&] {
    try {
      work();
    } catch (...) {
      failure = std::current_exception();
    }
  });
  if (failure) std::rethrow_exception(failure);
}
