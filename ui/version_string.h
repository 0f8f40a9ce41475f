// The version text of the window: "1.2.3.4", "1.2.3.4 [Beta]" for a pre-release, or
// "Error when reading version info!" when the version cannot be read.
//
// The file version comes from the build (QD_VERSION_* compile definitions); a build without
// them has no version to read, which is the error form.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

struct TFileVersionInfo {
  std::uint16_t major = 0;
  std::uint16_t minor = 0;
  std::uint16_t release = 0;
  std::uint16_t build = 0;
  bool preRelease = false;
};

using TVersionSource = std::function<std::optional<TFileVersionInfo>()>;

// The version this program was built with, or std::nullopt when the build carries none.
std::optional<TFileVersionInfo> BuildVersionInfo();

QString GetVersionString(const TVersionSource& source);
QString GetVersionString();
