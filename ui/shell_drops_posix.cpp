#include "ui/shell_drops.h"

// The toolkit's drop events carry every drop here.
struct TShellDrops::TState {};

TShellDrops::TShellDrops(QWidget* /*window*/, TDropHandler /*onDrop*/) {}
TShellDrops::~TShellDrops() = default;
void TShellDrops::SetAccepting(bool /*accepting*/) {}
