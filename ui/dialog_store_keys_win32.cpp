#include <windows.h>

#include "ui/dialog_store_keys.h"

namespace ui {

namespace {

const wchar_t kStoreKey[] = L"Software\\QtProject";
const wchar_t kDefaultsKey[] = L"Software\\QtProject\\OrganizationDefaults";

bool KeyExists(const wchar_t* path) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

void RemoveIfEmpty(const wchar_t* path) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return;
  DWORD keys = 0;
  DWORD values = 0;
  const LSTATUS looked = RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &keys, nullptr, nullptr, &values, nullptr,
                                          nullptr, nullptr, nullptr);
  RegCloseKey(key);
  // Only an empty key: whatever another program put there meanwhile stays.
  if (looked == ERROR_SUCCESS && keys == 0 && values == 0) (void)RegDeleteKeyW(HKEY_CURRENT_USER, path);
}

}  // namespace

TDialogStoreKeys DialogStoreKeysNow() { return {KeyExists(kStoreKey), KeyExists(kDefaultsKey)}; }

void RemoveDialogStoreKeysMadeSince(const TDialogStoreKeys& before) {
  if (!before.defaults) RemoveIfEmpty(kDefaultsKey);
  if (!before.store) RemoveIfEmpty(kStoreKey);
}

}  // namespace ui
