#include "engine/decrypter_setting.h"

#include <utility>

TDecrypterSetting::TDecrypterSetting(std::string description, bool enabled, std::string warning,
                                     bool warningOnDisable)
    : Description(std::move(description)),
      Enabled(enabled),
      Warning(std::move(warning)),
      WarningOnDisable(warningOnDisable) {}
