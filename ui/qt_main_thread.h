// Main-thread blocks for a Qt program: work handed over from a worker runs on the thread of
// this object (the GUI thread) while the worker waits. Works only while the GUI thread runs
// its event loop or processes events, which the window guarantees for as long as a worker lives.
#pragma once

#include <QObject>

#include "engine/main_thread.h"

class TQtMainThreadHandOver final : public QObject, public TMainThreadHandOver {
 public:
  // Create on the GUI thread.
  TQtMainThreadHandOver();
  bool IsMainThread() const override;
  void RunOnMainThreadAndWait(const std::function<void()>& work) override;
};
