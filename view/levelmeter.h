#pragma once
// The engine's output level: RMS as a bar and the peak as a line, on a dBFS scale from -60 to
// 0, its top 6 dB red; repainted only when a reading moves by a tenth of a decibel.
#include <QWidget>

namespace view {

inline constexpr double kMeterFloorDbfs = -60.0;

class LevelMeter : public QWidget {
    Q_OBJECT
public:
    explicit LevelMeter(QWidget* parent = nullptr);
    void Show(double peak_dbfs, double rms_dbfs);
    // The x of a level within the bar's width (the floor at 0, 0 dBFS at `width`).
    static int LevelX(double dbfs, int width);
    QSize sizeHint() const override { return {220, 16}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    int peak_tenths_ = -1200;
    int rms_tenths_ = -1200;
};

} // namespace view
