#pragma once
// An 88-key keyboard (A0 to C8): the keys held on the chosen channel lit in its colour, those
// of every other channel as marks of theirs. Pressing and dragging plays the chosen channel,
// louder the lower on the key it is struck.
#include <QColor>
#include <QStaticText>
#include <QWidget>
#include <array>
#include <bitset>

namespace view {

inline constexpr int kLowestKey = 21;   // A0
inline constexpr int kHighestKey = 108; // C8

class KeyboardView : public QWidget {
    Q_OBJECT
public:
    explicit KeyboardView(QWidget* parent = nullptr);

    // The held keys of every channel, and which channel is chosen; a repaint only on change.
    void Show(const std::array<std::bitset<128>, 16>& held, int chosen);

    // The key under a point of the widget, -1 for none; black keys first where they lie over
    // white ones.
    int KeyAt(QPoint point) const;
    // The velocity of a key struck `y` pixels down: 1 at its top, 127 at its bottom.
    int VelocityAt(int key, int y) const;
    QRect KeyRect(int key) const;
    static bool IsBlack(int key);

    QSize sizeHint() const override;
    int pressed_key() const { return pressed_; }

Q_SIGNALS:
    void noteOn(int key, int velocity);
    void noteOff(int key);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    void Release();
    QRect ComputeKeyRect(int key) const;
    int white_width() const { return 24; }

    // The keys' rectangles at the height they were last computed for.
    mutable std::array<QRect, kHighestKey - kLowestKey + 1> rects_{};
    mutable int rects_height_ = -1;

    // "C1" to "C8" under the C keys, laid out once.
    std::array<QStaticText, 8> octave_texts_;

    std::array<std::bitset<128>, 16> held_{};
    int chosen_ = 0;
    int pressed_ = -1;
};

} // namespace view
