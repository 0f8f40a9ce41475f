// Names as the window shows them: every byte below 0x20 and the byte 0x7F (the control
// characters) become "?", every other byte stays, so a folder called "a<TAB>b" reads "a?b".
// Multi-byte UTF-8 sequences hold no such byte and pass unchanged.
//
// A stand-in for PrintableName of engine/utils.h, which is to come with the same contract. Once
// it is there, this header includes "engine/utils.h" and declares `using ::PrintableName;` in
// namespace ui instead of the first function, whose definition then goes; callers stay as they are.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace ui {

std::string PrintableName(std::string_view name);
// The same for a text held as a QString (a path as the toolkit gives it, a message naming one),
// through its bytes.
QString PrintableText(const QString& text);

}  // namespace ui
