#pragma once
// TSpinBtn, a two-half spin button with auto-repeat and a right-button "speed" drag, and
// TSpinEd, a one-line number field with its own spin button at the right edge.
//
// Events: assign the std::function members (see events.h). TSpinEd::SetValue runs
// OnValueChange only when the value changes; SetDispValue never runs it.
#include "events.h"

#include <QLineEdit>
#include <QWidget>
#include <cstdint>
#include <optional>

class QTimer;

namespace controls {

class TSpinBtn : public QWidget {
    Q_OBJECT
public:
    // 14 x 26 pixels.
    explicit TSpinBtn(QWidget* parent = nullptr);
    ~TSpinBtn() override;

    // Each called with the button as sender.
    TNotifyEvent OnUpClick;     // left press on the up half, then each repeat
    TNotifyEvent OnDownClick;   // left press on the down half, then each repeat
    TNotifyEvent OnSpeedChange; // a repeat tick while the right button is held far enough
    TNotifyEvent OnSpeedStop;   // the right button went up

    bool UpPressed() const { return up_pressed_; }
    bool DownPressed() const { return down_pressed_; }
    bool Repeating() const { return repeating_; }
    bool SpeedMode() const { return speed_mode_; }
    // Last screen y of the mouse minus the screen y of the middle line at the press.
    std::int16_t SpeedDistance() const { return speed_distance_; }

    // Halves as half-open rectangles (right and bottom excluded); they overlap by one row.
    QRect UpRect() const;
    QRect DownRect() const;

    // Repeat interval shared by every spin button of the program, 100 ms at start and at each
    // press; the speed drag shrinks it.
    static std::uint16_t RepeatInterval();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void TimerTick();
    static void Fire(const TNotifyEvent& event, QObject* sender);

    bool up_pressed_ = false;
    bool down_pressed_ = false;
    bool repeating_ = false;
    bool speed_mode_ = false;
    std::uint16_t speed_origin_ = 0;
    std::int16_t speed_distance_ = 0;
    QTimer* repeat_timer_ = nullptr;
};

// Clamping of a spin edit: equal limits mean no limits; in hexadecimal mode value and limits
// compare as unsigned 32-bit numbers.
std::int32_t ClampSpinValue(std::int32_t value, std::int32_t min_value, std::int32_t max_value,
                            bool hex);
// Text of a value: decimal, or upper-case hexadecimal of at least `min_digits` digits.
QString FormatSpinValue(std::int32_t value, bool hex, int min_digits);
// Reads a spin edit's text: decimal (optional sign) or up to 32 bits of hexadecimal digits;
// nothing when the text is not such a number. An empty text is not handled here.
std::optional<std::int32_t> ParseSpinText(const QString& text, bool hex);
// The right-button drag's step: range x distance div (8 x screen height).
std::int32_t SpinDragStep(std::int32_t min_value, std::int32_t max_value,
                          std::int16_t speed_distance, int screen_height);

class TSpinEd : public QLineEdit {
    Q_OBJECT
public:
    // 72 x 24 pixels, text "0", with its spin button as a visible child.
    explicit TSpinEd(QWidget* parent = nullptr);

    std::int32_t Value() const { return value_; }
    void SetValue(std::int32_t value); // clamp, show, OnValueChange when it changed
    std::int32_t DispValue() const { return value_; }
    void SetDispValue(std::int32_t value); // clamp and show only

    std::int32_t MinValue() const { return min_value_; }
    void SetMinValue(std::int32_t value) { min_value_ = value; }
    std::int32_t MaxValue() const { return max_value_; }
    void SetMaxValue(std::int32_t value) { max_value_ = value; }
    std::int32_t Increment() const { return increment_; }
    void SetIncrement(std::int32_t value) { increment_ = value; }
    // Text and limits in hexadecimal, unsigned. Does not rewrite the text by itself.
    bool HexNumber() const { return hex_; }
    void SetHexNumber(bool hex) { hex_ = hex; }
    // False: no typing, cut or paste; the halves still step.
    bool EditorEnabled() const { return editor_enabled_; }
    void SetEditorEnabled(bool enabled) { editor_enabled_ = enabled; }
    // The user cannot change the value; StepUp beeps. Use this, not QLineEdit::setReadOnly.
    bool ReadOnly() const { return read_only_; }
    void SetReadOnly(bool read_only);
    // Maximal text length, 0 for none; in hexadecimal mode also the minimum digits shown.
    std::uint16_t MaxLength() const { return max_length_; }
    void SetMaxLength(std::uint16_t length) { max_length_ = length; }
    // Focus arriving by keyboard selects the whole text.
    bool AutoSelect() const { return auto_select_; }
    void SetAutoSelect(bool on) { auto_select_ = on; }
    // The right-button drag changes the value.
    bool SpeedEnabled() const { return speed_enabled_; }
    void SetSpeedEnabled(bool on) { speed_enabled_ = on; }
    // Background colour (window colour by default; SpinPbSenz uses the button face).
    QColor Color() const;
    void SetColor(const QColor& color);

    void StepUp();
    void StepDown();
    // One speed tick of the own button's right-button drag.
    void DragStep();
    // The right button went up: OnValueChange once for the whole drag.
    void DragEnd();
    // Whether a typed character is let through to the edit.
    bool AcceptsKey(char16_t key) const;

    // Smallest height the field keeps; a resize below it sets the height to it.
    int MinimumHeight() const;

    TSpinBtn* Button() const { return button_; }

    TNotifyEvent OnValueChange;
    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;
    TKeyEvent OnKeyDown;
    TKeyPressEvent OnKeyPress;
    TKeyEvent OnKeyUp;
    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseMove;
    TMouseEvent OnMouseUp;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void Store(std::int32_t value, bool notify);
    bool CanCutPaste() const { return editor_enabled_ && !read_only_; }
    void PasteLimited();
    void PlaceButton();

    std::int32_t value_ = 0;
    std::int32_t min_value_ = 0;
    std::int32_t max_value_ = 0;
    std::int32_t increment_ = 1;
    bool hex_ = false;
    bool editor_enabled_ = true;
    bool read_only_ = false;
    std::uint16_t max_length_ = 0;
    bool auto_select_ = true;
    bool speed_enabled_ = true;
    bool pressed_inside_ = false;
    TSpinBtn* button_ = nullptr;
};

} // namespace controls
