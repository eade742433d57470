#pragma once
// The view's colours: a dark panel, each channel its own hue (the drum channel a grey), so a
// strip, its keys and its marks on the keyboard are seen as one.
#include <QColor>

namespace view {

inline const QColor kBackground{0x1d, 0x21, 0x26};
inline const QColor kPanel{0x26, 0x2b, 0x31};
inline const QColor kPanelLit{0x30, 0x37, 0x3f};
inline const QColor kText{0xe6, 0xe9, 0xec};
inline const QColor kDimText{0x9a, 0xa3, 0xad};
inline const QColor kTrack{0x3a, 0x41, 0x49};

QColor ChannelColour(int channel);

} // namespace view
