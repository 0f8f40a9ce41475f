// Qt's file dialogs keep a per-user record of the folders they showed (history, last folder,
// sidebar) in Qt's own settings store, "QtProject": a file in the user's configuration folder,
// or the registry on Windows. For a program run by an administrator over other people's folders
// that record is a trail of what was restored, and this program keeps no configuration at all.
//
// KeepNoDialogRecordFiles points every file-based settings store of the user at a path below
// which nothing can be created (the program's own file), once, at start-up. A TNoDialogRecord
// held around a dialog puts the store back as it was before the dialog, for a store that lives
// elsewhere (the registry): the values the dialog wrote are removed, earlier ones restored, and
// the keys that the store made meanwhile are removed again (dialog_store_keys.h).
// GUI thread only.
#pragma once

#include <QMap>
#include <QString>
#include <QVariant>

#include "ui/dialog_store_keys.h"

namespace ui {

void KeepNoDialogRecordFiles();

class TNoDialogRecord {
 public:
  TNoDialogRecord();
  ~TNoDialogRecord();
  TNoDialogRecord(const TNoDialogRecord&) = delete;
  TNoDialogRecord& operator=(const TNoDialogRecord&) = delete;

 private:
  TDialogStoreKeys keys_before_;  // looked at before the store is opened, which may make them
  QMap<QString, QVariant> before_;
};

}  // namespace ui
