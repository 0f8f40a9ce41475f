// The keys that Qt's per-user settings store ("QtProject", no application) lives under where it
// is not a file: on Windows HKCU\Software\QtProject and its OrganizationDefaults. Putting back the
// values a dialog wrote leaves those keys behind, empty, even where they did not exist before;
// these let a TNoDialogRecord (dialog_record.h) remove the ones it made. Elsewhere the store is a
// file that KeepNoDialogRecordFiles keeps from being made, and there are no keys.
#pragma once

namespace ui {

struct TDialogStoreKeys {
  bool store = false;     // HKCU\Software\QtProject
  bool defaults = false;  // ...\OrganizationDefaults, where the values of no application go
};

TDialogStoreKeys DialogStoreKeysNow();
// Removes each of the keys that `before` did not have, once it holds no value and no key; a key
// that existed before is never touched.
void RemoveDialogStoreKeysMadeSince(const TDialogStoreKeys& before);

}  // namespace ui
