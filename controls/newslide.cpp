/*
 * Shows a number as a thumb on a track and lets the user drag the thumb or step the value by
 * pressing the track. The thumb is a child widget that passes its mouse events on in the slider's
 * coordinates; the slider turns the distance from the press point into a value, limits it, tells
 * the owner and then places the thumb from the value. ThumbPressed has to come before SlideTo,
 * which ignores moves until a drag has begun. Value changes, whether from code or mouse, go
 * through SetSliderValue.
 */
#include "newslide.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <limits>

namespace controls {

namespace {

// One press point for every slider: only one thumb can be dragged at a time.
QPoint g_press_point;
// Set by a double click on a thumb; the next mouse move over any thumb is dropped, so that the
// thumb moved by the double-click handler does not jump back.
bool g_ignore_next_move = false;

// Space left free on both sides of the thumb while the scale shows. The marks start 2 pixels from
// the edge, so their ends stay visible beside it.
constexpr int kScaleMargin_px = 4;

// Cuts a 64-bit result to the 32-bit limits before the cast, so a far drag ends at the limit
// instead of wrapping to the other sign.
std::int32_t Saturate(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// Calling an empty std::function throws, so an unassigned event is skipped here.
void Fire(const TNotifyEvent& event, QObject* sender) {
    if (event)
        event(sender);
}

} // namespace

// ---- TThumb -------------------------------------------------------------------------------

TThumb::TThumb(TNewSlider* slider) : QWidget(slider), slider_(slider) {
    setFocusPolicy(Qt::NoFocus);
    // Moves without a button count too: any move clears the double-click flag.
    setMouseTracking(true);
}

// Reads the flag without clearing it; the thumb's next mouse move does that.
bool TThumb::IgnoreNextMove() {
    return g_ignore_next_move;
}

void TThumb::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QPalette& pal = palette();
    const QColor face = isEnabled() ? slider_->ThumbColor() : QColor(0x80, 0x80, 0x80);
    const QColor light = pal.color(QPalette::Active, QPalette::Light);
    const QColor shadow = pal.color(QPalette::Active, QPalette::Dark);
    const QColor outline = pal.color(QPalette::Active, QPalette::Shadow);
    const QRect r = rect();

    if (rounded_) {
        QPainterPath path;
        // A third of the shorter side: a 10 by 16 thumb gets a radius of about 3.3. The clip also
        // rounds the frame, bevel and grip lines drawn after it.
        const qreal radius = std::min(r.width(), r.height()) / 3.0;
        path.addRoundedRect(QRectF(r), radius, radius);
        p.setClipPath(path);
    }
    p.fillRect(r, face);

    // The tall face is framed all round in the dark outline, as the old push buttons were;
    // the flat one is only bevelled.
    QRect inner = r;
    if (style_ == tsTall) {
        p.setPen(outline);
        // A one-pixel pen draws one pixel past the rectangle's size, hence the -1.
        p.drawRect(inner.adjusted(0, 0, -1, -1));
        inner.adjust(1, 1, -1, -1);
    }
    // On the tall face the outline counts as the first ring, so a bevel of 2 gives the outline and
    // one shaded ring.
    const int rings = style_ == tsTall ? std::max(0, int(bevel_) - 1) : bevel_;
    // Each ring takes two pixels from both sizes, and the loop stops before the rectangle is used
    // up: a flat thumb 10 wide gets at most 5 rings, however large the bevel.
    for (int i = 0; i < rings && inner.width() > 1 && inner.height() > 1; ++i) {
        p.setPen(light);
        p.drawLine(inner.topLeft(), inner.topRight());
        p.drawLine(inner.topLeft(), inner.bottomLeft());
        p.setPen(shadow);
        p.drawLine(inner.bottomLeft(), inner.bottomRight());
        p.drawLine(inner.topRight(), inner.bottomRight());
        inner.adjust(1, 1, -1, -1);
    }

    // Grip lines run across the direction of travel on every second pixel, two pixels in from the
    // edges: a horizontal thumb 10 wide has them at x = 2, 4 and 6.
    if (style_ == tsRough) {
        p.setPen(QColor(0x80, 0x80, 0x80));
        if (slider_->Orientation() == slVertical) {
            for (int y = 2; y <= r.height() - 3; y += 2)
                p.drawLine(2, y, r.width() - 3, y);
        } else {
            for (int x = 2; x <= r.width() - 3; x += 2)
                p.drawLine(x, 2, x, r.height() - 3);
        }
    }
}

void TThumb::mousePressEvent(QMouseEvent* event) {
    // Mapped to the slider because the thumb moves under the pointer during a drag; positions
    // relative to the thumb would shift along with it.
    if (event->button() == Qt::LeftButton)
        slider_->ThumbPressed(mapTo(slider_, event->position().toPoint()));
}

void TThumb::mouseMoveEvent(QMouseEvent* event) {
    if (g_ignore_next_move) {
        g_ignore_next_move = false;
        return;
    }
    slider_->SlideTo(mapTo(slider_, event->position().toPoint()));
}

void TThumb::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        slider_->ThumbReleased();
}

void TThumb::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    // The handler runs before the thumb is held, so the drag starts from whatever value the
    // handler has set.
    Fire(slider_->OnThumbDblClick, slider_);
    g_ignore_next_move = true;
    // The second press of the pair holds the thumb like the first.
    slider_->ThumbPressed(mapTo(slider_, event->position().toPoint()));
}

// ---- TNewSlider ---------------------------------------------------------------------------

TNewSlider::TNewSlider(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
    thumb_color_ = palette().color(QPalette::Button);
    color_ = palette().color(QPalette::Base);
    resize(100, 16);
    // The slider is the thumb's parent, so Qt deletes the thumb with it. It must exist before
    // LayoutThumb, which uses it unchecked.
    thumb_ = new TThumb(this);
    thumb_->setGeometry(0, 0, 10, 16);
    LayoutThumb();
}

void TNewSlider::SetValue(std::int32_t value) {
    SetSliderValue(value, true);
}

// Moves the thumb and fires OnDispValue but not OnValueChange, so an owner can show a value
// without being told of a change it made itself.
void TNewSlider::SetDispValue(std::int32_t value) {
    SetSliderValue(value, false);
}

// With limits 0 and 100, 150 becomes 100, and nothing fires if the value was 100 already. The
// upper limit is checked last and wins if the limits cross. The value is stored before the events,
// so handlers read the new one, and a handler may set another value: the thumb is placed
// afterwards from the latest.
void TNewSlider::SetSliderValue(std::int32_t value, bool value_change) {
    std::int32_t v = value;
    if (v < minimum_)
        v = minimum_;
    if (v > maximum_)
        v = maximum_;
    if (v == value_)
        return;
    value_ = v;
    if (value_change)
        Fire(OnValueChange, this);
    Fire(OnDispValue, this);
    LayoutThumb();
}

void TNewSlider::SetMinimum(std::int32_t value) {
    if (value == minimum_)
        return;
    minimum_ = value;
    // Raising the minimum to 50 with the value at 20 moves the value to 50 and fires both events.
    if (value_ < minimum_)
        SetSliderValue(minimum_, true);
    // Needed even when the value stays, because its place in the range changes: 50 is halfway in
    // 0..100 but three eighths of the way in 20..100.
    LayoutThumb();
    update();
}

void TNewSlider::SetMaximum(std::int32_t value) {
    if (value == maximum_)
        return;
    maximum_ = value;
    if (value_ > maximum_)
        SetSliderValue(maximum_, true);
    LayoutThumb();
    update();
}

void TNewSlider::SetTrackWidth(std::uint16_t width) {
    if (width == track_width_)
        return;
    track_width_ = width;
    update();
}

// Style, bevel and rounding are stored in the thumb, which paints with them; the slider passes
// them through.
TThumbStyle TNewSlider::ThumbStyle() const {
    return thumb_->style_;
}

void TNewSlider::SetThumbStyle(TThumbStyle style) {
    if (style == thumb_->style_)
        return;
    thumb_->style_ = style;
    thumb_->update();
    update();
}

// The thumb's length along the track, so in a horizontal slider it is the thumb's width.
void TNewSlider::SetThumbHeight(std::uint16_t height) {
    thumb_height_ = height;
    LayoutThumb();
    update();
}

void TNewSlider::SetThumbColor(const QColor& color) {
    if (color == thumb_color_)
        return;
    thumb_color_ = color;
    thumb_->update();
    update();
}

std::uint16_t TNewSlider::ThumbBevel() const {
    return thumb_->bevel_;
}

void TNewSlider::SetThumbBevel(std::uint16_t bevel) {
    if (bevel == thumb_->bevel_)
        return;
    thumb_->bevel_ = bevel;
    thumb_->update();
    update();
}

bool TNewSlider::ThumbisRounded() const {
    return thumb_->rounded_;
}

void TNewSlider::SetThumbisRounded(bool rounded) {
    if (rounded == thumb_->rounded_)
        return;
    thumb_->rounded_ = rounded;
    thumb_->update();
    update();
}

void TNewSlider::SetHasFrame(bool on) {
    if (on == has_frame_)
        return;
    has_frame_ = on;
    update();
}

void TNewSlider::SetOrientation(TSliderOrientation orientation) {
    // At run time the slider keeps its size; the owner gives it the size of its orientation.
    orientation_ = orientation;
    LayoutThumb();
    update();
}

void TNewSlider::SetShowScale(bool on) {
    if (on == show_scale_)
        return;
    show_scale_ = on;
    LayoutThumb();
    update();
}

void TNewSlider::SetScaleSteps(std::uint16_t steps) {
    if (steps == scale_steps_)
        return;
    scale_steps_ = steps;
    if (show_scale_)
        update();
}

void TNewSlider::SetColor(const QColor& color) {
    if (color == color_)
        return;
    color_ = color;
    update();
}

QPoint TNewSlider::ThumbPosition() const {
    const int margin = show_scale_ ? kScaleMargin_px : 0;
    // Computed in 64 bits, since the span of two 32-bit limits, and its product with the travel,
    // can exceed 32 bits.
    const std::int64_t range = std::int64_t{maximum_} - minimum_;
    const std::int64_t offset = std::int64_t{value_} - minimum_;
    // A slider without range keeps its thumb at the minimum end.
    if (orientation_ == slVertical) {
        const std::int64_t travel = height() - thumb_height_;
        const std::int64_t along = range > 0 ? offset * travel / range : 0;
        // The minimum is at the bottom. With height 100, thumb 10 and value 25 in 0..100, the
        // travel is 90, along is 22 and y is 68.
        return QPoint(margin, static_cast<int>(height() - along - thumb_height_));
    }
    const std::int64_t travel = width() - thumb_height_;
    const std::int64_t along = range > 0 ? offset * travel / range : 0;
    return QPoint(static_cast<int>(along), margin);
}

void TNewSlider::LayoutThumb() {
    const int cross_full = orientation_ == slVertical ? width() : height();
    const int cross = show_scale_ ? cross_full - 2 * kScaleMargin_px : cross_full;
    const QSize size =
        orientation_ == slVertical ? QSize(cross, thumb_height_) : QSize(thumb_height_, cross);
    const QRect target(ThumbPosition(), size);
    // paintEvent calls this method too, so a repaint is requested only on a real change; otherwise
    // each paint would ask for the next.
    if (thumb_->geometry() != target) {
        thumb_->setGeometry(target);
        update();
    }
}

void TNewSlider::ThumbPressed(QPoint slider_point) {
    sliding_ = true;
    // Fired before start_value_ is read, so a value set by the handler becomes the start of the
    // drag.
    Fire(OnStartSlide, this);
    g_press_point = slider_point;
    start_value_ = value_;
}

void TNewSlider::ThumbReleased() {
    sliding_ = false;
    Fire(OnEndSlide, this);
}

// Works from the value and point at the press, not from the last move, so rounding does not add up
// and returning to the press point restores the start value. In 0..100 with width 100 and thumb
// 10, 9 pixels to the right add 100 * 9 / 90 = 10.
void TNewSlider::SlideTo(QPoint slider_point) {
    if (!sliding_)
        return;
    const std::int64_t range = std::int64_t{maximum_} - minimum_;
    std::int64_t next;
    if (orientation_ == slVertical) {
        const int travel = height() - thumb_height_;
        // Without room to travel there is nothing to drag, and the division below would have a
        // zero or negative divisor.
        if (travel <= 0)
            return;
        // The difference is reversed against the horizontal case, because moving up lowers y but
        // must raise the value.
        next = start_value_ + range * (g_press_point.y() - slider_point.y()) / travel;
    } else {
        const int travel = width() - thumb_height_;
        if (travel <= 0)
            return;
        next = start_value_ + range * (slider_point.x() - g_press_point.x()) / travel;
    }
    SetSliderValue(Saturate(next), true);
}

void TNewSlider::resizeEvent(QResizeEvent*) {
    LayoutThumb();
}

void TNewSlider::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QPalette& pal = palette();
    const QColor shadow = pal.color(QPalette::Active, QPalette::Dark);
    const QColor light = pal.color(QPalette::Active, QPalette::Light);
    const bool vertical = orientation_ == slVertical;
    const int w = width();
    const int h = height();
    p.fillRect(rect(), color_);

    const QRect track = vertical ? QRect((w - track_width_) / 2, 0, track_width_, h)
                                 : QRect(0, (h - track_width_) / 2, w, track_width_);

    if (show_scale_ && scale_steps_ > 0) {
        const int length = vertical ? h : w;
        // Divides by one more than the count, so no mark falls on the far end: 4 steps over 100
        // pixels stand at 20, 40, 60 and 80.
        const int spacing = length / (scale_steps_ + 1);
        for (int i = 1; i <= scale_steps_; ++i) {
            const int at = i * spacing;
            if (vertical) {
                p.setPen(shadow);
                p.drawLine(2, at, w - 3, at);
                p.setPen(light);
                p.drawLine(2, at + 1, w - 3, at + 1);
            } else {
                p.setPen(shadow);
                p.drawLine(at, 2, at, h - 3);
                p.setPen(light);
                p.drawLine(at + 1, 2, at + 1, h - 3);
            }
        }
    }

    // Painted after the marks, so the track covers their middle.
    p.fillRect(track, isEnabled() ? track_color_ : QColor(0x80, 0x80, 0x80));
    // Dark above and left, light below and right: the reverse of the thumb's bevel, so the track
    // looks sunken.
    p.setPen(shadow);
    p.drawLine(track.topLeft(), track.topRight());
    p.drawLine(track.topLeft(), track.bottomLeft());
    p.setPen(light);
    p.drawLine(track.bottomLeft(), track.bottomRight());
    p.drawLine(track.topRight(), track.bottomRight());

    if (has_frame_) {
        const QRect frame = rect();
        p.setPen(shadow);
        p.drawLine(frame.topLeft(), frame.topRight());
        p.drawLine(frame.topLeft(), frame.bottomLeft());
        p.setPen(light);
        p.drawLine(frame.bottomLeft(), frame.bottomRight());
        p.drawLine(frame.topRight(), frame.bottomRight());
    }

    // Brings the thumb into line with the value if a handler threw before SetSliderValue could
    // place it.
    LayoutThumb();
}

void TNewSlider::mousePressEvent(QMouseEvent* event) {
    // A press on the track beside the thumb steps by one, whatever the distance or button.
    const QPoint point = event->position().toPoint();
    pressed_inside_ = event->button() == Qt::LeftButton;
    // The lower side is below the thumb's top edge when vertical and left of the thumb when
    // horizontal.
    const bool lower =
        orientation_ == slVertical ? point.y() > thumb_->y() : point.x() < thumb_->x();
    // Added in 64 bits, so a step at the 32-bit limit cannot overflow; SetSliderValue then applies
    // the slider's own limits. Its events reach the owner before OnMouseDown.
    SetSliderValue(static_cast<std::int32_t>(Saturate(std::int64_t{value_} + (lower ? -1 : 1))),
                   true);
    if (OnMouseDown)
        OnMouseDown(this, *event);
}

void TNewSlider::mouseMoveEvent(QMouseEvent* event) {
    if (OnMouseMove)
        OnMouseMove(this, *event);
    if (sliding_)
        SlideTo(event->position().toPoint());
}

void TNewSlider::mouseReleaseEvent(QMouseEvent* event) {
    if (OnMouseUp)
        OnMouseUp(this, *event);
    const bool click = pressed_inside_ && event->button() == Qt::LeftButton &&
                       rect().contains(event->position().toPoint());
    // Cleared before OnClick, so a handler that throws does not leave the press pending.
    pressed_inside_ = false;
    if (click)
        Fire(OnClick, this);
}

} // namespace controls
