#pragma once
// One channel's strip: its number lit while it plays, the instrument (the kit on channel 10),
// bank and program, volume, pan, expression, reverb and chorus sends, pitch bend and the keys
// held. Painted from the snapshot; it repaints only when what it shows changed. A click
// chooses the channel the keyboard plays.
#include "view/channelmodel.h"

#include <QFont>
#include <QRect>
#include <QStaticText>
#include <QString>
#include <QWidget>
#include <array>
#include <vector>

namespace view {

struct StripText {
    QString text;
    QRect rect;
};

inline constexpr int kStripBars = 6;

// Where a strip paints each of its parts.
struct StripColumns {
    QRect number, name, bank;
    std::array<QRect, kStripBars> bars;
    QRect held;
};

class ChannelStrip : public QWidget {
    Q_OBJECT
public:
    ChannelStrip(int channel, QWidget* parent = nullptr);

    // What it shows; a repaint only when that changed.
    void Show(const ChannelState& state, bool lit, const QString& name);
    void SetChosen(bool chosen);
    int channel() const { return channel_; }

    // Every text it paints with the rectangle it is given (for the test that each one fits).
    std::vector<StripText> Texts() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The column titles, as the header above the strips paints them, in the same rectangles.
    static std::vector<StripText> HeaderTexts(const QFontMetrics& metrics, int width);

Q_SIGNALS:
    void chosen(int channel);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void changeEvent(QEvent*) override;

private:
    // The columns measure texts: once a size and font, not at every frame.
    const StripColumns& Columns() const;
    void PrepareTexts();

    int channel_;
    mutable StripColumns columns_;
    mutable bool columns_valid_ = false;
    QFont bold_;
    ChannelState state_;
    bool lit_ = false;
    bool chosen_ = false;
    QString number_;
    QString name_;
    QString bank_program_;
    QStaticText number_text_, name_text_, bank_text_, bend_text_, held_text_;
};

// The titles above the strips.
class StripHeader : public QWidget {
    Q_OBJECT
public:
    explicit StripHeader(QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
};

} // namespace view
