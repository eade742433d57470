#pragma once
// The one font of every window: its captions, labels and box titles are laid out in fixed
// rectangles, and this font's texts fit them.
#include <QFont>

namespace platform {

// Liberation Sans at 11 pixels (the metrics of the system's own small sans serif); where it is
// missing and fontconfig gives another family, DejaVu Sans at a size whose texts fit too.
QFont WindowFont();
// The window font for the whole application; run once its object exists.
void UseWindowFont();

} // namespace platform
