/*
 * Replaces tokens in a copy; an empty token leaves the text unchanged.
 */
#include "ui/text_template.h"

QString ReplaceAllTokens(const QString& text, const QString& token, const QString& value) {
  if (token.isEmpty()) return text;
  QString result = text;
  return result.replace(token, value, Qt::CaseSensitive);
}
