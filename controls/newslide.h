#pragma once
// TNewSlider, a horizontal or vertical track with a movable thumb (TThumb, a child the slider
// owns), keeping a 32-bit value between Minimum and Maximum.
//
// Events: assign the std::function members (see events.h). SetValue runs OnValueChange and
// then OnDispValue when the value changes; SetDispValue runs only OnDispValue.
#include "events.h"

#include <QColor>
#include <QWidget>
#include <cstdint>

namespace controls {

enum TThumbStyle : std::uint8_t { tsTall, tsFlat, tsRough };
enum TSliderOrientation : std::uint8_t { slHoriz, slVertical };

class TNewSlider;

class TThumb : public QWidget {
    Q_OBJECT
public:
    explicit TThumb(TNewSlider* slider);

    std::uint16_t ThumbBevel() const { return bevel_; }
    TThumbStyle ThumbStyle() const { return style_; }
    bool ThumbisRounded() const { return rounded_; }

    // Set after a double click on any thumb: the next mouse move over a thumb is dropped.
    static bool IgnoreNextMove();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    friend class TNewSlider;
    TNewSlider* slider_;
    std::uint16_t bevel_ = 2;
    TThumbStyle style_ = tsTall;
    bool rounded_ = false;
};

class TNewSlider : public QWidget {
    Q_OBJECT
public:
    // 100 x 16 pixels, horizontal, 0 to 100, thumb 10 wide and as high as the slider.
    explicit TNewSlider(QWidget* parent = nullptr);

    std::int32_t Value() const { return value_; }
    void SetValue(std::int32_t value); // OnValueChange, OnDispValue when it changed
    std::int32_t DispValue() const { return value_; }
    void SetDispValue(std::int32_t value); // OnDispValue only, when it changed

    std::int32_t Minimum() const { return minimum_; }
    void SetMinimum(std::int32_t value); // moves Value up to it (with its events)
    std::int32_t Maximum() const { return maximum_; }
    void SetMaximum(std::int32_t value); // moves Value down to it (with its events)

    std::uint16_t TrackWidth() const { return track_width_; }
    void SetTrackWidth(std::uint16_t width);
    TThumbStyle ThumbStyle() const;
    void SetThumbStyle(TThumbStyle style);
    // Extent of the thumb along the track.
    std::uint16_t ThumbHeight() const { return thumb_height_; }
    void SetThumbHeight(std::uint16_t height);
    QColor ThumbColor() const { return thumb_color_; }
    void SetThumbColor(const QColor& color);
    std::uint16_t ThumbBevel() const;
    void SetThumbBevel(std::uint16_t bevel);
    bool ThumbisRounded() const;
    void SetThumbisRounded(bool rounded);
    bool HasFrame() const { return has_frame_; }
    void SetHasFrame(bool on);
    TSliderOrientation Orientation() const { return orientation_; }
    void SetOrientation(TSliderOrientation orientation);
    bool ShowScale() const { return show_scale_; }
    void SetShowScale(bool on);
    std::uint16_t ScaleSteps() const { return scale_steps_; }
    void SetScaleSteps(std::uint16_t steps);
    // Background (window colour by default).
    QColor Color() const { return color_; }
    void SetColor(const QColor& color);
    int Tag() const { return tag_; }
    void SetTag(int tag) { tag_ = tag; }

    // The thumb is being dragged with the left button.
    bool Sliding() const { return sliding_; }
    TThumb* Thumb() const { return thumb_; }
    // Where the thumb goes for the current value.
    QPoint ThumbPosition() const;

    TNotifyEvent OnValueChange;
    TNotifyEvent OnDispValue;
    TNotifyEvent OnThumbDblClick;
    TNotifyEvent OnStartSlide; // left button down on the thumb
    TNotifyEvent OnEndSlide;   // left button up on the thumb
    TNotifyEvent OnClick;
    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseMove;
    TMouseEvent OnMouseUp;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    friend class TThumb;
    void SetSliderValue(std::int32_t value, bool value_change);
    void ThumbPressed(QPoint slider_point);
    void ThumbReleased();
    void SlideTo(QPoint slider_point);
    void LayoutThumb();

    std::int32_t value_ = 0;
    std::int32_t minimum_ = 0;
    std::int32_t maximum_ = 100;
    std::uint16_t track_width_ = 4;
    std::uint16_t thumb_height_ = 10;
    QColor thumb_color_;
    QColor color_;
    QColor track_color_{Qt::black};
    bool has_frame_ = true;
    TSliderOrientation orientation_ = slHoriz;
    bool show_scale_ = false;
    std::uint16_t scale_steps_ = 0;
    int tag_ = 0;
    bool sliding_ = false;
    bool pressed_inside_ = false;
    std::int32_t start_value_ = 0;
    TThumb* thumb_ = nullptr;
};

} // namespace controls
