#include "view/keyboardview.h"

#include "view/palette.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

namespace view {

namespace {

// White keys from A0 up to `key` (not counting it).
int WhitesBelow(int key) {
    int whites = 0;
    for (int k = kLowestKey; k < key; ++k)
        whites += !KeyboardView::IsBlack(k);
    return whites;
}

} // namespace

KeyboardView::KeyboardView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("keyboard"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
    setMinimumHeight(90);
    for (std::size_t i = 0; i < octave_texts_.size(); ++i) {
        octave_texts_[i].setTextFormat(Qt::PlainText);
        octave_texts_[i].setText(QStringLiteral("C%1").arg(i + 1));
        octave_texts_[i].prepare(QTransform(), font());
    }
}

bool KeyboardView::IsBlack(int key) {
    switch (key % 12) {
    case 1:
    case 3:
    case 6:
    case 8:
    case 10:
        return true;
    default:
        return false;
    }
}

QSize KeyboardView::sizeHint() const {
    return {WhitesBelow(kHighestKey + 1) * white_width() + 1, 120};
}

QRect KeyboardView::KeyRect(int key) const {
    if (key < kLowestKey || key > kHighestKey)
        return {};
    if (rects_height_ != height()) {
        rects_height_ = height();
        for (int k = kLowestKey; k <= kHighestKey; ++k)
            rects_[static_cast<std::size_t>(k - kLowestKey)] = ComputeKeyRect(k);
    }
    return rects_[static_cast<std::size_t>(key - kLowestKey)];
}

QRect KeyboardView::ComputeKeyRect(int key) const {
    const int w = white_width();
    const int x = WhitesBelow(key) * w;
    if (!IsBlack(key))
        return QRect(x, 0, w, height());
    const int bw = w * 3 / 5;
    return QRect(x - bw / 2, 0, bw, height() * 62 / 100);
}

int KeyboardView::KeyAt(QPoint point) const {
    if (point.y() < 0 || point.y() >= height())
        return -1;
    for (int key = kLowestKey; key <= kHighestKey; ++key)
        if (IsBlack(key) && KeyRect(key).contains(point))
            return key;
    for (int key = kLowestKey; key <= kHighestKey; ++key)
        if (!IsBlack(key) && KeyRect(key).contains(point))
            return key;
    return -1;
}

int KeyboardView::VelocityAt(int key, int y) const {
    const QRect r = KeyRect(key);
    if (r.height() <= 1)
        return 100;
    const int v = 1 + (std::clamp(y, r.top(), r.bottom()) - r.top()) * 126 / (r.height() - 1);
    return std::clamp(v, 1, 127);
}

void KeyboardView::Show(const std::array<std::bitset<128>, 16>& held, int chosen) {
    if (held == held_ && chosen == chosen_)
        return;
    // Only the keys that changed, on any channel, unless another channel is chosen.
    std::bitset<128> changed;
    for (std::size_t ch = 0; ch < held.size(); ++ch)
        changed |= held[ch] ^ held_[ch];
    const bool all = chosen != chosen_;
    held_ = held;
    chosen_ = chosen;
    if (all) {
        RedrawAll();
        update();
        return;
    }
    // One rectangle copied to the screen: a region of many keys costs more to keep than to copy.
    update(Redraw(changed));
}

void KeyboardView::RedrawAll() {
    if (!image_.Fit(*this))
        return;
    image_.painter().setFont(font());
    image_.painter().fillRect(rect(), kBackground);
    std::bitset<128> every;
    for (int key = kLowestKey; key <= kHighestKey; ++key)
        every.set(static_cast<std::size_t>(key));
    Draw(image_.painter(), every);
}

QRect KeyboardView::Redraw(const std::bitset<128>& keys) {
    if (!image_.ready()) // not laid out yet: drawn whole at its first size
        return {};
    // A white key drawn whole covers the black keys beside it: they are drawn again over it.
    std::bitset<128> drawn = keys;
    for (int key = kLowestKey; key <= kHighestKey; ++key)
        if (keys.test(static_cast<std::size_t>(key)) && !IsBlack(key))
            for (const int next : {key - 1, key + 1})
                if (next >= kLowestKey && next <= kHighestKey && IsBlack(next))
                    drawn.set(static_cast<std::size_t>(next));
    if (drawn.none())
        return {};
    image_.painter().setFont(font());
    return Draw(image_.painter(), drawn);
}

void KeyboardView::resizeEvent(QResizeEvent* event) {
    RedrawAll();
    QWidget::resizeEvent(event);
}

void KeyboardView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) {
        for (QStaticText& text : octave_texts_)
            text.prepare(QTransform(), font());
        RedrawAll();
        update();
    }
    QWidget::changeEvent(event);
}

void KeyboardView::paintEvent(QPaintEvent* event) {
    if (!image_.ready())
        RedrawAll();
    QPainter p(this);
    for (const QRect& r : event->region())
        image_.CopyTo(p, r);
}

QRect KeyboardView::Draw(QPainter& p, const std::bitset<128>& keys) const {
    // Pens made once: one from a colour is allocated each time.
    static const QPen outline_pen(QColor(0x55, 0x55, 0x55)), octave_pen(QColor(0x60, 0x60, 0x60));
    static const QPen lit_octave_pen(kBackground);
    const QColor chosen_colour = ChannelColour(chosen_);
    // The marks of the other channels: a row of small squares at the key's foot.
    // On white keys above the octave's name.
    const int label_h = fontMetrics().height();
    auto marks = [&](int key, const QRect& r) {
        const int size = std::max(4, r.width() / 3);
        int y = r.bottom() - size - 4 - (IsBlack(key) ? 0 : label_h);
        for (int ch = 0; ch < 16; ++ch) {
            if (ch == chosen_ ||
                !held_[static_cast<std::size_t>(ch)].test(static_cast<std::size_t>(key)))
                continue;
            p.fillRect(QRect(r.center().x() - size / 2, y, size, size), ChannelColour(ch));
            y -= size + 2;
        }
    };
    const std::bitset<128>& mine = held_[static_cast<std::size_t>(chosen_)];
    // Each key drawn whole over all of its rectangle: no clip, nor a background under it.
    QRect touched;
    for (int key = kLowestKey; key <= kHighestKey; ++key) {
        if (IsBlack(key) || !keys.test(static_cast<std::size_t>(key)))
            continue;
        touched |= KeyRect(key);
        const QRect r = KeyRect(key).adjusted(0, 0, -1, -1);
        const bool lit = mine.test(static_cast<std::size_t>(key)) || key == pressed_;
        p.fillRect(r, lit ? chosen_colour : QColor(0xf4, 0xf4, 0xf0));
        p.setPen(outline_pen);
        p.drawRect(r);
        marks(key, r);
        if (key % 12 == 0) { // C: its octave number
            const QStaticText& text = octave_texts_[static_cast<std::size_t>(key / 12 - 2)];
            p.setPen(lit ? lit_octave_pen : octave_pen);
            p.drawStaticText(QPointF(r.left() + (r.width() - text.size().width()) / 2,
                                     r.bottom() - 2 - text.size().height()),
                             text);
        }
    }
    for (int key = kLowestKey; key <= kHighestKey; ++key) {
        if (!IsBlack(key) || !keys.test(static_cast<std::size_t>(key)))
            continue;
        const QRect r = KeyRect(key);
        touched |= r;
        const bool lit = mine.test(static_cast<std::size_t>(key)) || key == pressed_;
        p.fillRect(r, lit ? chosen_colour.darker(130) : QColor(0x18, 0x18, 0x18));
        marks(key, r);
    }
    return touched;
}

void KeyboardView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    const int key = KeyAt(event->position().toPoint());
    if (key < 0)
        return;
    pressed_ = key;
    Q_EMIT noteOn(key, VelocityAt(key, event->position().toPoint().y()));
    update(Redraw(std::bitset<128>().set(static_cast<std::size_t>(key))));
}

void KeyboardView::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton) || pressed_ < 0)
        return;
    const int key = KeyAt(event->position().toPoint());
    if (key == pressed_)
        return;
    Release();
    if (key < 0)
        return;
    pressed_ = key;
    Q_EMIT noteOn(key, VelocityAt(key, event->position().toPoint().y()));
    update(Redraw(std::bitset<128>().set(static_cast<std::size_t>(key))));
}

void KeyboardView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        Release();
}

void KeyboardView::Release() {
    if (pressed_ < 0)
        return;
    const int key = pressed_;
    pressed_ = -1;
    Q_EMIT noteOff(key);
    update(Redraw(std::bitset<128>().set(static_cast<std::size_t>(key))));
}

} // namespace view
