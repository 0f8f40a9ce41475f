// The folder picker of Add folder: modal, owned by `owner`'s window, with `title` shown above
// the folder tree; the confirmed folder's full path in the system's form, or std::nullopt when
// the user cancels. On Windows it is the shell's folder browser (SHBrowseForFolderW) over the
// whole shell namespace with nothing preselected, which confirms only file-system folders and
// offers neither a box to type a path nor a button that makes a folder, centred on the monitor of
// `owner`'s window; elsewhere the toolkit's folder dialog, folders only.
#pragma once

#include <QString>
#include <optional>

class QWidget;

namespace ui {

std::optional<QString> ShowFolderPicker(QWidget* owner, const QString& title);

}  // namespace ui
