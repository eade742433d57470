/*
 * Paints a channel's state as a row of columns and keeps each repaint small. Show compares the new
 * state with the last one, marks the rectangles that changed and renews their texts; paintEvent
 * later draws just the columns that meet the marked area. Layout gives the rectangles to the
 * strips, their header and the text lists alike, so all line up when width and font agree. Texts
 * are kept as laid-out QStaticText, some per strip and some in tables all strips share, and must
 * be renewed when the state or font changes.
 */
#include "view/channelstrip.h"

#include "view/palette.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QStaticText>
#include <array>

namespace view {

namespace {

constexpr int kBars = kStripBars;
// The order is the bar index used throughout: BarText, BarStaticText, Fill and the `moved` list in
// Show must all keep it.
const std::array<const char*, kBars> kBarTitles = {"Vol", "Pan", "Expr", "Rev", "Cho", "Bend"};
constexpr int kGap = 6;

// The columns of a strip `width` wide and `height` high; the header uses the same ones.
StripColumns Layout(const QFontMetrics& fm, int width, int height) {
    // Each fixed column is as wide as the sample text measured for it plus a margin, so changing
    // values do not move the columns.
    StripColumns c;
    const int number_w = fm.horizontalAdvance(QStringLiteral("16")) + 14;
    const int bank_w = fm.horizontalAdvance(QStringLiteral("B 127 · P 128")) + 8;
    const int bar_w = std::max(fm.horizontalAdvance(QStringLiteral("+8191")) + 10, 52);
    const int held_w = fm.horizontalAdvance(QStringLiteral("128 held  Ped")) + 8;
    // The four extra gaps are the left margin and those after number, name and bank; each bar
    // brings its own. The sum must match the steps of x below, or the last column would not end at
    // the right edge.
    const int fixed = number_w + bank_w + kBars * (bar_w + kGap) + held_w + 4 * kGap;
    // The name takes what is left, but at least eight M's; in a narrower strip the columns run
    // past the right edge.
    const int name_w = std::max(width - fixed, fm.horizontalAdvance(QStringLiteral("M")) * 8);
    int x = kGap;
    const int h = height - 6;
    c.number = QRect(x, 3, number_w, h);
    x += number_w + kGap;
    c.name = QRect(x, 0, name_w, height);
    x += name_w + kGap;
    c.bank = QRect(x, 0, bank_w, height);
    x += bank_w + kGap;
    for (auto& bar : c.bars) {
        bar = QRect(x, 5, bar_w, height - 10);
        x += bar_w + kGap;
    }
    c.held = QRect(x, 0, held_w, height);
    return c;
}

// Texts prepared once: painting them shapes nothing again (30 frames a second, 16 strips).
// `make` gives the text the first time only.
template <typename Make>
const QStaticText& Prepared(std::array<QStaticText, 128>& table, int index, Make make) {
    // `index` must be 0..127, as it is not checked. An empty text means not yet filled, so a
    // `make` that returns an empty string is called again each time.
    QStaticText& t = table[static_cast<std::size_t>(index)];
    if (t.text().isEmpty()) {
        t.setText(make());
        t.setTextFormat(Qt::PlainText);
        t.prepare(QTransform(), QFont());
    }
    return t;
}

QString BarText(int bar, const ChannelState& s);

const QStaticText& BarStaticText(int bar, const ChannelState& s, QStaticText& bend) {
    // Pan needs its own table because the same number reads differently: 64 is "C" as pan but "64"
    // as volume. The other four controllers share one.
    static std::array<QStaticText, 128> values, pans;
    switch (bar) {
    case 1:
        return Prepared(pans, s.pan, [&] { return BarText(bar, s); });
    case 5:
        // Bend has 16384 values, too many for the tables, so each strip keeps its own text and
        // Show renews it.
        return bend;
    default: {
        const int v = bar == 0   ? s.volume
                      : bar == 2 ? s.expression
                      : bar == 3 ? s.reverb
                                 : s.chorus;
        return Prepared(values, v, [v] { return QString::number(v); });
    }
    }
}

void DrawCentred(QPainter& p, const QRect& r, const QStaticText& t) {
    const QSizeF size = t.size();
    p.drawStaticText(QPointF(r.left() + (r.width() - size.width()) / 2,
                             r.top() + (r.height() - size.height()) / 2),
                     t);
}

void DrawLeft(QPainter& p, const QRect& r, const QStaticText& t) {
    p.drawStaticText(QPointF(r.left(), r.top() + (r.height() - t.size().height()) / 2), t);
}

QString BarText(int bar, const ChannelState& s) {
    switch (bar) {
    case 0:
        return QString::number(s.volume);
    case 1:
        // Distance from the centre: 0 gives "L64", 63 "L1", 127 "R63".
        return s.pan == 64 ? QStringLiteral("C")
                           : (s.pan < 64 ? QStringLiteral("L%1").arg(64 - s.pan)
                                         : QStringLiteral("R%1").arg(s.pan - 64));
    case 2:
        return QString::number(s.expression);
    case 3:
        return QString::number(s.reverb);
    case 4:
        return QString::number(s.chorus);
    default: {
        // From 0..16383 to -8192..+8191. Only the plus sign has to be added; number() writes the
        // minus.
        const int bend = s.bend - 8192;
        return bend > 0 ? QStringLiteral("+%1").arg(bend) : QString::number(bend);
    }
    }
}

// The bar's filled part: from the left, or from the centre for pan and bend.
QRect Fill(int bar, const ChannelState& s, const QRect& r) {
    const double v = bar == 0   ? s.volume / 127.0
                     : bar == 1 ? s.pan / 127.0
                     : bar == 2 ? s.expression / 127.0
                     : bar == 3 ? s.reverb / 127.0
                     : bar == 4 ? s.chorus / 127.0
                                : s.bend / 16383.0;
    // The fill spans from the middle to the value, whichever is further left first. With a bar 52
    // wide, pan 0 fills the 26 pixels left of the middle; pan 64 lands on the middle itself, and
    // the minimum of 2 leaves a thin mark there.
    if (bar == 1 || bar == 5) {
        const int mid = r.left() + r.width() / 2;
        const int at = r.left() + static_cast<int>(v * r.width());
        return QRect(std::min(mid, at), r.top(), std::max(2, std::abs(at - mid)), r.height());
    }
    return QRect(r.left(), r.top(), static_cast<int>(v * r.width()), r.height());
}

QString HeldText(const ChannelState& s) {
    // The model keeps the two sets apart, so no key is counted twice. With no keys and the pedal
    // up the text is empty.
    const auto held = s.held.count() + s.sustained.count();
    QString text = held ? QStringLiteral("%1 held").arg(held) : QString();
    if (s.sustain)
        text += held ? QStringLiteral("  Ped") : QStringLiteral("Ped");
    return text;
}

} // namespace

ChannelStrip::ChannelStrip(int channel, QWidget* parent) : QWidget(parent), channel_(channel) {
    setObjectName(QStringLiteral("strip%1").arg(channel + 1));
    // Qt does not clear the background for this widget, so paintEvent has to fill all of the area
    // it is asked to paint.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
    // These first texts match a default ChannelState. Show returns at once when given that same
    // state, so without them such a strip would stay blank.
    bank_program_ = QStringLiteral("B 0 · P 1");
    number_ = QString::number(channel + 1);
    // Plain text keeps Qt from guessing at markup in a name.
    for (QStaticText* t : {&number_text_, &name_text_, &bank_text_, &bend_text_, &held_text_})
        t->setTextFormat(Qt::PlainText);
    number_text_.setText(number_);
    bank_text_.setText(bank_program_);
    bend_text_.setText(QStringLiteral("0"));
    bold_ = font();
    bold_.setBold(true);
    PrepareTexts();
}

void ChannelStrip::PrepareTexts() {
    // Laid out in the font they are drawn in, or drawing them lays them out again.
    number_text_.prepare(QTransform(), bold_);
    for (QStaticText* t : {&name_text_, &bank_text_, &bend_text_})
        t->prepare(QTransform(), font());
}

QSize ChannelStrip::sizeHint() const {
    const QFontMetrics fm = fontMetrics();
    // With width 0 the name column falls to its minimum, so the right edge of the last column is
    // the least width of the whole row; room for a long name is added to it.
    const int fixed = Layout(fm, 0, 30).held.right();
    return {fixed + fm.horizontalAdvance(QStringLiteral("Bright Acoustic Piano")) + 3 * kGap,
            fm.height() + 12};
}

QSize ChannelStrip::minimumSizeHint() const {
    return sizeHint();
}

void ChannelStrip::Show(const ChannelState& state, bool lit, const QString& name) {
    // The comparison takes in the note count and stamp too, so a new note passes even where
    // nothing visible changes; `dirty` then stays empty and no repaint is asked for.
    if (state == state_ && lit == lit_ && name == name_)
        return;
    const StripColumns& c = Columns();
    // A name repaints the strip; the light its number, a value only its own column. The parts
    // that changed are painted as one rectangle: one paint and one flush a strip.
    const bool whole =
        name != name_ || state.bank != state_.bank || state.program != state_.program;
    QRect dirty;
    if (lit != lit_)
        dirty = c.number;
    if (whole) {
        bank_program_ = QStringLiteral("B %1 · P %2").arg(state.bank).arg(state.program + 1);
        name_ = name;
        // The whole strip includes the number's column, so a change of the light is covered as
        // well.
        dirty = rect();
    } else {
        const std::array<bool, kBars> moved = {
            state.volume != state_.volume,         state.pan != state_.pan,
            state.expression != state_.expression, state.reverb != state_.reverb,
            state.chorus != state_.chorus,         state.bend != state_.bend};
        for (int bar = 0; bar < kBars; ++bar)
            if (moved[static_cast<std::size_t>(bar)])
                dirty |= c.bars[static_cast<std::size_t>(bar)];
        // The column shows a count, not which keys: one key released as another goes down leaves
        // the text as it was.
        if (state.held.count() + state.sustained.count() !=
                state_.held.count() + state_.sustained.count() ||
            state.sustain != state_.sustain)
            dirty |= c.held;
    }
    if (!dirty.isEmpty())
        update(dirty);
    // Taken before `state_` is overwritten, since the comparison needs the old value. update()
    // only schedules the paint, so the members set below are in place when it runs.
    const bool bent = state.bend != state_.bend;
    state_ = state;
    lit_ = lit;
    // A text set anew is laid out anew: only those that changed.
    if (bent) {
        bend_text_.setText(BarText(5, state_));
        bend_text_.prepare(QTransform(), font());
    }
    const std::size_t held = state_.held.count() + state_.sustained.count();
    static std::array<QStaticText, 128> held_texts, held_pedal_texts;
    // The tables end at 127, but all 128 keys can be held; that one count gets a text of its own.
    // The pedal has a separate table because it adds "Ped" to the same count.
    held_text_ = held > 127 ? QStaticText(HeldText(state_))
                            : Prepared(state_.sustain ? held_pedal_texts : held_texts,
                                       static_cast<int>(held), [this] { return HeldText(state_); });
    if (whole) {
        name_text_.setText(name_);
        bank_text_.setText(bank_program_);
        name_text_.prepare(QTransform(), font());
        bank_text_.prepare(QTransform(), font());
    }
}

void ChannelStrip::SetChosen(bool chosen) {
    if (chosen != chosen_) {
        chosen_ = chosen;
        // The frame runs round the whole strip, so no smaller area would do.
        update();
    }
}

const StripColumns& ChannelStrip::Columns() const {
    // Measured at first use after a change. Whatever alters the size or font must clear the flag,
    // as resizeEvent and changeEvent do.
    if (!columns_valid_) {
        columns_ = Layout(fontMetrics(), width(), height());
        columns_valid_ = true;
    }
    return columns_;
}

void ChannelStrip::resizeEvent(QResizeEvent* event) {
    columns_valid_ = false;
    QWidget::resizeEvent(event);
}

void ChannelStrip::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) {
        columns_valid_ = false;
        // The bold font is a copy and does not follow the widget's font, so it is made again
        // before the texts are laid out in it.
        bold_ = font();
        bold_.setBold(true);
        PrepareTexts();
    }
    QWidget::changeEvent(event);
}

std::vector<StripText> ChannelStrip::Texts() const {
    const StripColumns& c = Columns();
    // Built from the plain strings but with the rectangles paintEvent uses, so a fit measured here
    // holds for what is painted.
    std::vector<StripText> texts = {{number_, c.number}, {name_, c.name}, {bank_program_, c.bank}};
    for (int bar = 0; bar < kBars; ++bar)
        texts.push_back({BarText(bar, state_), c.bars[static_cast<std::size_t>(bar)]});
    texts.push_back({HeldText(state_), c.held});
    return texts;
}

std::vector<StripText> ChannelStrip::HeaderTexts(const QFontMetrics& metrics, int width) {
    // The columns' places across depend only on font and width; the height, the same as
    // StripHeader's hint, just sets how tall they are.
    const StripColumns c = Layout(metrics, width, metrics.height() + 6);
    std::vector<StripText> texts = {{QStringLiteral("Ch"), c.number},
                                    {QStringLiteral("Instrument"), c.name},
                                    {QStringLiteral("Bank · Prog"), c.bank}};
    for (int bar = 0; bar < kBars; ++bar)
        texts.push_back({QString::fromLatin1(kBarTitles[static_cast<std::size_t>(bar)]),
                         c.bars[static_cast<std::size_t>(bar)]});
    texts.push_back({QStringLiteral("Keys"), c.held});
    return texts;
}

void ChannelStrip::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    const QColor colour = ChannelColour(channel_);
    const QRect dirty = event->rect();
    p.fillRect(dirty, kPanel);
    // The fill above wipes the part of the frame inside the dirty area, so it is drawn again on
    // each paint. One pixel of inset keeps the two-pixel pen within the widget.
    if (chosen_) {
        p.setPen(QPen(colour, 2));
        p.drawRect(rect().adjusted(1, 1, -1, -1));
    }
    const StripColumns& c = Columns();
    if (dirty.intersects(c.number)) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(lit_ ? colour : colour.darker(300));
        p.drawRoundedRect(c.number, 4, 4);
        // Smoothing is for the rounded corners only; it is turned off again before the rest is
        // drawn.
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(lit_ ? kBackground : kText);
        p.setFont(bold_);
        DrawCentred(p, c.number, number_text_);
        // Back to the widget's font, in which the name, bank and bend texts were laid out.
        p.setFont(font());
    }
    if (dirty.intersects(c.name)) {
        p.setPen(kText);
        DrawLeft(p, c.name, name_text_);
    }
    if (dirty.intersects(c.bank)) {
        p.setPen(kDimText);
        DrawLeft(p, c.bank, bank_text_);
    }
    for (int bar = 0; bar < kBars; ++bar) {
        const QRect& r = c.bars[static_cast<std::size_t>(bar)];
        if (!dirty.intersects(r))
            continue;
        p.fillRect(r, kTrack);
        QColor fill = colour;
        // Half-transparent, so the track shows through and the value stays readable on top.
        fill.setAlpha(170);
        p.fillRect(Fill(bar, state_, r), fill);
        p.setPen(kText);
        DrawCentred(p, r, BarStaticText(bar, state_, bend_text_));
    }
    if (dirty.intersects(c.held)) {
        p.setPen(state_.sustain ? colour : kText);
        DrawLeft(p, c.held, held_text_);
    }
}

void ChannelStrip::mousePressEvent(QMouseEvent* event) {
    // The strip only reports the click; its frame changes when SetChosen is called.
    if (event->button() == Qt::LeftButton)
        Q_EMIT chosen(channel_);
}

StripHeader::StripHeader(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("stripHeader"));
}

QSize StripHeader::sizeHint() const {
    return {100, fontMetrics().height() + 6};
}

void StripHeader::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), kBackground);
    p.setPen(kDimText);
    // Only the channel title is centred, as the numbers beneath it are; the other titles start at
    // their column's left edge.
    for (const StripText& t : ChannelStrip::HeaderTexts(fontMetrics(), width()))
        p.drawText(t.rect,
                   Qt::AlignVCenter |
                       (t.text == QLatin1String("Ch") ? Qt::AlignHCenter : Qt::AlignLeft),
                   t.text);
}

} // namespace view
