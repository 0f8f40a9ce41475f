/*
 * Turns what a version source returns into display text, or an error text.
 */
#include "ui/version_string.h"

#include "engine/utils.h"
#include "ui/about_texts.h"

std::optional<TFileVersionInfo> OwnVersionInfo() { return platform::OwnProgramVersion(); }

QString GetVersionString(const TVersionSource& source) {
  // Calling an empty function would throw, so it counts as no version.
  const std::optional<TFileVersionInfo> info = source ? source() : std::nullopt;
  if (!info) return window_texts::kVersionError;
  return QString::fromStdString(VersionText(*info));
}

QString GetVersionString() { return GetVersionString(OwnVersionInfo); }
