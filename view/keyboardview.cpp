/*
 * Draws a piano keyboard showing the keys held on sixteen channels, and turns mouse presses and
 * drags into notes. Show stores the held keys and marks the ones that changed for repainting; the
 * mouse handlers keep at most one key in `pressed_` and emit noteOn and noteOff in pairs. Painting
 * and hit testing both use KeyRect, so what is clicked is what is drawn. White keys lie partly
 * under black ones, which sets the order of both.
 */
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
        // Entry i is the C at key 24 + 12 * i; paintEvent finds it again by key / 12 - 2.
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
    // The count leaves out its own key, so one past the highest takes in the whole keyboard.
    return {WhitesBelow(kHighestKey + 1) * white_width() + 1, 120};
}

QRect KeyboardView::KeyRect(int key) const {
    if (key < kLowestKey || key > kHighestKey)
        return {};
    // Each key's place needs a count from the lowest one, so all rectangles are worked out
    // together and kept until the height changes.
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
    // A black key sits astride the seam between two white ones, where x falls. With white keys 20
    // wide it is 12 wide and starts 6 before the seam.
    return QRect(x - bw / 2, 0, bw, height() * 62 / 100);
}

int KeyboardView::KeyAt(QPoint point) const {
    if (point.y() < 0 || point.y() >= height())
        return -1;
    // Black keys first: they overlap the white ones, which would otherwise take the click.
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
    // Avoids dividing by zero below when the key is one pixel high or has no rectangle.
    if (r.height() <= 1)
        return 100;
    // Lower on the key is louder. For a key 120 high, y 0 gives 1, y 60 gives 1 + 63 = 64 and y
    // 119 gives 127. A black key spans the same range in its shorter height.
    const int v = 1 + (std::clamp(y, r.top(), r.bottom()) - r.top()) * 126 / (r.height() - 1);
    return std::clamp(v, 1, 127);
}

void KeyboardView::Show(const std::array<std::bitset<128>, 16>& held, int chosen) {
    if (held == held_ && chosen == chosen_)
        return;
    // Another chosen channel changes the colour of the lit keys and which channels show as marks,
    // so everything is repainted.
    if (chosen != chosen_) {
        update();
    } else {
        // Only the keys that changed, on any channel.
        std::bitset<128> changed;
        // XOR leaves the keys that went down or up; a key held throughout is not repainted.
        for (std::size_t ch = 0; ch < held.size(); ++ch)
            changed |= held[ch] ^ held_[ch];
        for (int key = kLowestKey; key <= kHighestKey; ++key)
            if (changed.test(static_cast<std::size_t>(key)))
                update(KeyRect(key));
    }
    held_ = held;
    chosen_ = chosen;
}

void KeyboardView::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    p.fillRect(event->rect(), kBackground);
    const QColor chosen_colour = ChannelColour(chosen_);
    // The marks of the other channels: a row of small squares at the key's foot.
    // On white keys above the octave's name.
    const int label_h = fontMetrics().height();
    auto marks = [&](int key, const QRect& r) {
        const int size = std::max(4, r.width() / 3);
        // The lowest channel's mark is nearest the foot and each further one goes above it.
        int y = r.bottom() - size - 4 - (IsBlack(key) ? 0 : label_h);
        for (int ch = 0; ch < 16; ++ch) {
            if (ch == chosen_ ||
                !held_[static_cast<std::size_t>(ch)].test(static_cast<std::size_t>(key)))
                continue;
            p.fillRect(QRect(r.center().x() - size / 2, y, size, size), ChannelColour(ch));
            y -= size + 2;
        }
    };
    // `chosen_` is used as an index and must stay within 0..15.
    const std::bitset<128>& mine = held_[static_cast<std::size_t>(chosen_)];
    // The region, not its bounding rectangle: the keys between two changed ones stay as they are.
    const QRegion& dirty = event->region();
    // White keys first: the black ones are painted over them in the second pass.
    for (int key = kLowestKey; key <= kHighestKey; ++key) {
        if (IsBlack(key) || !dirty.intersects(KeyRect(key)))
            continue;
        // drawRect with a one-pixel pen reaches one pixel beyond the rectangle to the right and
        // below; the trim keeps the outline inside the key.
        const QRect r = KeyRect(key).adjusted(0, 0, -1, -1);
        // The pressed key lights at once, without waiting for the note to come back through Show.
        const bool lit = mine.test(static_cast<std::size_t>(key)) || key == pressed_;
        p.fillRect(r, lit ? chosen_colour : QColor(0xf4, 0xf4, 0xf0));
        p.setPen(QColor(0x55, 0x55, 0x55));
        p.drawRect(r);
        marks(key, r);
        if (key % 12 == 0) { // C: its octave number
            // Key 24 gives entry 0, "C1"; key 108 gives entry 7, "C8".
            const QStaticText& text = octave_texts_[static_cast<std::size_t>(key / 12 - 2)];
            p.setPen(lit ? kBackground : QColor(0x60, 0x60, 0x60));
            p.drawStaticText(QPointF(r.left() + (r.width() - text.size().width()) / 2,
                                     r.bottom() - 2 - text.size().height()),
                             text);
        }
    }
    for (int key = kLowestKey; key <= kHighestKey; ++key) {
        if (!IsBlack(key) || !dirty.intersects(KeyRect(key)))
            continue;
        const QRect r = KeyRect(key);
        const bool lit = mine.test(static_cast<std::size_t>(key)) || key == pressed_;
        p.fillRect(r, lit ? chosen_colour.darker(130) : QColor(0x18, 0x18, 0x18));
        marks(key, r);
    }
}

void KeyboardView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    const int key = KeyAt(event->position().toPoint());
    if (key < 0)
        return;
    pressed_ = key;
    Q_EMIT noteOn(key, VelocityAt(key, event->position().toPoint().y()));
    update(KeyRect(key));
}

void KeyboardView::mouseMoveEvent(QMouseEvent* event) {
    // Dragging off the keys ends the note and clears `pressed_`; moving back on starts nothing
    // until the button is pressed again.
    if (!(event->buttons() & Qt::LeftButton) || pressed_ < 0)
        return;
    const int key = KeyAt(event->position().toPoint());
    // Moving within one key neither repeats the note nor changes its velocity.
    if (key == pressed_)
        return;
    // The old note ends before the new one begins, so two never sound together from the mouse.
    Release();
    if (key < 0)
        return;
    pressed_ = key;
    Q_EMIT noteOn(key, VelocityAt(key, event->position().toPoint().y()));
    update(KeyRect(key));
}

void KeyboardView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        Release();
}

void KeyboardView::Release() {
    if (pressed_ < 0)
        return;
    const int key = pressed_;
    // Cleared before the signal, so a second Release reached from a slot finds nothing to end.
    pressed_ = -1;
    Q_EMIT noteOff(key);
    update(KeyRect(key).adjusted(-white_width(), 0, white_width(), 0));
}

} // namespace view
