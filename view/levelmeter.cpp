/*
 * Readings are rounded to tenths of a decibel on arrival and only those integers are kept.
 * Painting turns them back into decibels and maps them to pixels through one shared scale, so the
 * bar, its colour split, the peak line and the ticks line up.
 */
#include "view/levelmeter.h"

#include "view/palette.h"

#include <QPainter>
#include <cmath>

namespace view {

LevelMeter::LevelMeter(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("levelMeter"));
    setMinimumHeight(14);
}

// Levels outside the scale are clamped to its ends: at width 220, -30 gives 110, -6 gives 198 and
// -90 gives 0.
int LevelMeter::LevelX(double dbfs, int width) {
    const double clamped = std::clamp(dbfs, kMeterFloorDbfs, 0.0);
    return static_cast<int>(std::lround((clamped - kMeterFloorDbfs) / -kMeterFloorDbfs * width));
}

void LevelMeter::Show(double peak_dbfs, double rms_dbfs) {
    const int peak = static_cast<int>(std::lround(peak_dbfs * 10));
    const int rms = static_cast<int>(std::lround(rms_dbfs * 10));
    if (peak == peak_tenths_ && rms == rms_tenths_)
        return;
    peak_tenths_ = peak;
    rms_tenths_ = rms;
    update();
}

void LevelMeter::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect r = rect();
    p.fillRect(r, kTrack);
    const int w = r.width();
    const int rms_x = LevelX(rms_tenths_ / 10.0, w);
    const int red_x = LevelX(-6.0, w);
    p.fillRect(QRect(0, 2, std::min(rms_x, red_x), r.height() - 4), QColor(0x4c, 0xc2, 0x7a));
    if (rms_x > red_x)
        p.fillRect(QRect(red_x, 2, rms_x - red_x, r.height() - 4), QColor(0xe0, 0x4f, 0x4f));
    const int peak_x = LevelX(peak_tenths_ / 10.0, w);
    // At or below the floor no line is drawn. The -60 below is in tenths, so the line is red above
    // -6 dBFS.
    if (peak_tenths_ > kMeterFloorDbfs * 10)
        p.fillRect(QRect(std::max(0, peak_x - 2), 0, 2, r.height()),
                   peak_tenths_ > -60 ? QColor(0xff, 0x60, 0x60) : kText);
    // Ticks every 12 dB.
    p.setPen(kBackground);
    for (int db = -48; db < 0; db += 12)
        p.drawLine(LevelX(db, w), r.bottom() - 3, LevelX(db, w), r.bottom());
}

} // namespace view
