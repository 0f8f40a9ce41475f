#include "ui/dialog_record.h"

#include <QCoreApplication>
#include <QSettings>

namespace ui {

namespace {

const QString kStore = QStringLiteral("QtProject");

}  // namespace

void KeepNoDialogRecordFiles() {
  // A file cannot hold a folder: the store's file, and its lock file, can never be made.
  const QString nowhere = QCoreApplication::applicationFilePath();
  for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat}) {
    QSettings::setPath(format, QSettings::UserScope, nowhere);
  }
}

TNoDialogRecord::TNoDialogRecord() : keys_before_(DialogStoreKeysNow()) {
  const QSettings store(QSettings::UserScope, kStore);
  for (const QString& key : store.allKeys()) before_.insert(key, store.value(key));
}

TNoDialogRecord::~TNoDialogRecord() {
  {
    QSettings store(QSettings::UserScope, kStore);
    if (!store.allKeys().isEmpty()) {  // something written (and somewhere to write it)
      store.clear();
      for (auto it = before_.cbegin(); it != before_.cend(); ++it) store.setValue(it.key(), it.value());
      store.sync();
    }
  }  // closed: its keys are let go before they are looked at
  RemoveDialogStoreKeysMadeSince(keys_before_);
}

}  // namespace ui
