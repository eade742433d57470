#include "view/palette.h"

#include "view/channelmodel.h"

namespace view {

QColor ChannelColour(int channel) {
    if (channel == kDrumChannel)
        return QColor(0xc8, 0xc8, 0xc8);
    // Neighbours far apart on the colour wheel: steps of 7/16 of a turn.
    const int hue = (channel * 7 * 360 / 16) % 360;
    return QColor::fromHsv(hue, 150, 240);
}

} // namespace view
