#include "ui/dialog_store_keys.h"

namespace ui {

TDialogStoreKeys DialogStoreKeysNow() { return {}; }

void RemoveDialogStoreKeysMadeSince(const TDialogStoreKeys&) {}

}  // namespace ui
