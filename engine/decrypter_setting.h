// One user-visible option of the decrypter: its description, its state and, optionally, the
// question to confirm before it is switched in one direction. The decrypter owns its settings;
// every other holder keeps a plain pointer to the same object.
#pragma once

#include <string>
#include <vector>

class TDecrypterSetting {
 public:
  TDecrypterSetting(std::string description, bool enabled, std::string warning, bool warningOnDisable);

  // True exactly when there is a warning text, whatever its direction.
  bool NeedsConfirmation() const { return !Warning.empty(); }
  // True: the question is asked on switching off; false: on switching on.
  bool NeedsWarningOnDisable() const { return WarningOnDisable; }
  const std::string& GetWarningMessage() const { return Warning; }
  bool IsEnabled() const { return Enabled; }
  const std::string& GetOptionDescription() const { return Description; }
  // Stores the new state; asks nothing and refuses nothing.
  void SetEnabledStatus(bool New) { Enabled = New; }

 private:
  std::string Description;
  bool Enabled;
  std::string Warning;
  bool WarningOnDisable;
};

using TDecrypterSettings = std::vector<TDecrypterSetting*>;
