// The version text of the window: "1.2.3.4", "1.2.3.4 [Beta]" for a pre-release, or
// "Error when reading version info!" when the version cannot be read.
//
// The program's own version comes from the platform layer: on Windows its version resource read
// back through the version API, elsewhere the version it was built with.
#pragma once

#include <QString>
#include <functional>
#include <optional>

#include "platform/program.h"

using TFileVersionInfo = platform::FileVersion;

using TVersionSource = std::function<std::optional<TFileVersionInfo>()>;

// The version this program carries, or std::nullopt when it carries none.
std::optional<TFileVersionInfo> OwnVersionInfo();

QString GetVersionString(const TVersionSource& source);
QString GetVersionString();
