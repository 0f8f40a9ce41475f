#include "ui/version_string.h"

#include "ui/about_texts.h"

std::optional<TFileVersionInfo> BuildVersionInfo() {
#if defined(QD_VERSION_MAJOR) && defined(QD_VERSION_MINOR) && defined(QD_VERSION_PATCH) && defined(QD_VERSION_TWEAK)
  TFileVersionInfo info;
  info.major = QD_VERSION_MAJOR;
  info.minor = QD_VERSION_MINOR;
  info.release = QD_VERSION_PATCH;
  info.build = QD_VERSION_TWEAK;
#if defined(QD_VERSION_PRERELEASE)
  info.preRelease = QD_VERSION_PRERELEASE != 0;
#endif
  return info;
#else
  return std::nullopt;
#endif
}

QString GetVersionString(const TVersionSource& source) {
  const std::optional<TFileVersionInfo> info = source ? source() : std::nullopt;
  if (!info) return window_texts::kVersionError;
  QString result = QStringLiteral("%1.%2.%3.%4").arg(info->major).arg(info->minor).arg(info->release).arg(info->build);
  if (info->preRelease) result = QStringLiteral("%1 [Beta]").arg(result);
  return result;
}

QString GetVersionString() { return GetVersionString(BuildVersionInfo); }
