// Names as the window shows them, with the same rule as the log lines (engine/utils.h): every
// control character becomes "?", so a folder called "a<TAB>b" reads "a?b".
#pragma once

#include <QString>

#include "engine/utils.h"

namespace ui {

using ::PrintableName;
// The same for a text held as a QString (a path as the toolkit gives it, a message naming one),
// through its bytes.
QString PrintableText(const QString& text);

}  // namespace ui
