// Filling the window's text templates: every occurrence of a token, left to right,
// case-sensitive, without scanning the inserted text again.
#pragma once

#include <QString>

QString ReplaceAllTokens(const QString& text, const QString& token, const QString& value);
