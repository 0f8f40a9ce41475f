// The window's smallest size, 600 x 444 measured on the outer frame. The toolkit limits the
// client area, so the frame's share comes off: with Windows' frame of the design (13 x 34 around
// the client area of 587 x 410) that is the design client size, and a thicker frame gives a
// smaller client area. A thinner frame (a window manager's on Linux) would ask for more than the
// design client size, which the window first shows at; there the design client size is the
// smallest. Until the system reports a frame the design frame is assumed.
#pragma once

#include <QSize>

inline constexpr QSize kSmallestOuterSize(600, 444);

// `frame`: the outer size minus the client size, as the system reports it (0 x 0: not known).
QSize MinimumClientSize(QSize frame);
