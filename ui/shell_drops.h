// Files and folders dropped by the desktop shell in the system's own protocol, beside the
// toolkit's drop events (dropEvent). On Windows that is WM_DROPFILES: the window is registered
// with DragAcceptFiles, and WM_DROPFILES, WM_COPYDATA and WM_COPYGLOBALDATA (0x0049) are let
// through the message filter of user interface privilege isolation, so that Explorer, running
// without elevation, can drop onto the elevated window, which the toolkit's OLE drop cannot. Each
// dropped path is read into a buffer of 65,536 UTF-16 units (65,535 offered; the path is the text
// before the first NUL), the drop handle is always released, and the paths go to the handler in
// the order the shell gives them. Elsewhere the toolkit's drop events are the system's protocol
// and this does nothing.
#pragma once

#include <QStringList>
#include <functional>
#include <memory>

class QWidget;

class TShellDrops {
 public:
  using TDropHandler = std::function<void(const QStringList& paths)>;

  // `window` is the top-level window (its native window is made here if it has none yet); it
  // must outlive this object. Drops are accepted from the start.
  TShellDrops(QWidget* window, TDropHandler onDrop);
  ~TShellDrops();
  TShellDrops(const TShellDrops&) = delete;
  TShellDrops& operator=(const TShellDrops&) = delete;

  // Off: the window is no drop target, and a drop message that arrives all the same is released
  // without a path reaching the handler.
  void SetAccepting(bool accepting);

 private:
  struct TState;
  std::unique_ptr<TState> state_;
};
