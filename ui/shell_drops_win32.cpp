#include <windows.h>
#include <shellapi.h>

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QWidget>
#include <algorithm>
#include <vector>

#include "ui/shell_drops.h"

namespace {

// WM_COPYGLOBALDATA: the system copies the drop's memory block into the receiving process with
// it, before WM_DROPFILES.
constexpr UINT kCopyGlobalData = 0x0049;
// The drop buffer: 65,536 UTF-16 units, of which 65,535 are offered to the query.
constexpr UINT kDropBufferUnits = 65536;

}  // namespace

struct TShellDrops::TState final : QAbstractNativeEventFilter {
  HWND window = nullptr;
  TDropHandler onDrop;
  bool accepting = true;

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override {
    // Posted messages pass the event loop's filter first ("dispatcher"); messages sent to the
    // window, or taken by a modal loop of the system's, only the window's ("generic"). A message
    // handled in the first never reaches the second.
    if (eventType != "windows_dispatcher_MSG" && eventType != "windows_generic_MSG") return false;
    const MSG* msg = static_cast<const MSG*>(message);
    if (msg->message != WM_DROPFILES || msg->hwnd != window) return false;
    const auto drop = reinterpret_cast<HDROP>(msg->wParam);
    QStringList paths;
    if (accepting) {
      const UINT count = ::DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
      std::vector<wchar_t> buffer(kDropBufferUnits);
      for (UINT index = 0; index < count; ++index) {
        std::fill(buffer.begin(), buffer.end(), L'\0');
        ::DragQueryFileW(drop, index, buffer.data(), kDropBufferUnits - 1);
        paths.push_back(QString::fromWCharArray(buffer.data()));
      }
    }
    ::DragFinish(drop);
    if (result != nullptr) *result = 0;
    // The handler may show nothing and runs after the handle is released, so no state of the
    // drop outlives this message.
    if (accepting) onDrop(paths);
    return true;
  }
};

TShellDrops::TShellDrops(QWidget* window, TDropHandler onDrop) : state_(std::make_unique<TState>()) {
  state_->window = reinterpret_cast<HWND>(window->winId());
  state_->onDrop = std::move(onDrop);
  for (const UINT message : {static_cast<UINT>(WM_DROPFILES), static_cast<UINT>(WM_COPYDATA), kCopyGlobalData}) {
    ::ChangeWindowMessageFilterEx(state_->window, message, MSGFLT_ALLOW, nullptr);
  }
  ::DragAcceptFiles(state_->window, TRUE);
  QCoreApplication::instance()->installNativeEventFilter(state_.get());
}

TShellDrops::~TShellDrops() {
  if (QCoreApplication::instance() != nullptr) QCoreApplication::instance()->removeNativeEventFilter(state_.get());
  if (::IsWindow(state_->window)) ::DragAcceptFiles(state_->window, FALSE);
}

void TShellDrops::SetAccepting(bool accepting) {
  state_->accepting = accepting;
  ::DragAcceptFiles(state_->window, accepting ? TRUE : FALSE);
}
