#pragma once
// The text flags both effect labels draw and measure their caption with.
#include <Qt>

namespace controls {

// Only the horizontal alignment counts: the caption always starts at the top.
inline int LabelTextFlags(Qt::Alignment alignment, bool word_wrap, bool show_accel_char) {
    int flags = int(alignment & Qt::AlignHorizontal_Mask) | Qt::AlignTop | Qt::TextExpandTabs;
    if (word_wrap)
        flags |= Qt::TextWordWrap;
    if (show_accel_char)
        flags |= Qt::TextShowMnemonic;
    return flags;
}

} // namespace controls
