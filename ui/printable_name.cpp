#include "ui/printable_name.h"

#include "ui/path_text.h"

namespace ui {

QString PrintableText(const QString& text) { return TextOf(PrintableName(PathOf(text))); }

}  // namespace ui
