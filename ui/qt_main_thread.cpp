#include "ui/qt_main_thread.h"

#include <QMetaObject>
#include <QThread>

TQtMainThreadHandOver::TQtMainThreadHandOver() = default;

bool TQtMainThreadHandOver::IsMainThread() const { return QThread::currentThread() == thread(); }

void TQtMainThreadHandOver::RunOnMainThreadAndWait(const std::function<void()>& work) {
  QMetaObject::invokeMethod(this, [&work] { work(); }, Qt::BlockingQueuedConnection);
}
