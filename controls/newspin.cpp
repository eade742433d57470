/*
 * Implements a number field, decimal or hexadecimal, with a pair of arrow buttons at its right
 * edge. The button widget only reports presses, timed repeats and right-button drags through its
 * events; the field turns them into changes of its value. Steps, drags and typed text all end in
 * Store, which clamps, rewrites the text and reports a change; typed text is parsed only when the
 * focus leaves. Keys and pastes are filtered before QLineEdit gets them. All buttons share one
 * repeat interval, which each press sets back.
 */
#include "newspin.h"

#include "platform/windows/userservices.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <qdrawutil.h>

#include <cstdlib>
#include <limits>

namespace controls {

namespace {

// Shared by every spin button: the speed drag of one shortens the repeats of all.
std::uint16_t g_repeat_interval_ms = 100;

constexpr int kFirstRepeatDelay_ms = 400;
constexpr int kSpeedDeadZone_px = 6;
constexpr int kButtonWidth_px = 14;

// Two's-complement wrap, as the value arithmetic of the field has always done.
std::int32_t Wrap(std::int64_t v) {
    // Keeps the low 32 bits: 2147483647 + 1 becomes -2147483648. Callers add in 64 bits first,
    // because signed 32-bit overflow is undefined.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(v)));
}

// The character a key press types, as the window system reports it: Backspace 8, Enter 13,
// Escape 27, Ctrl+letter 1..26; 0 for keys that type nothing (arrows, Delete, F-keys).
char16_t KeyChar(const QKeyEvent& event) {
    const auto mods = event.modifiers();
    const int key = event.key();
    // Windows reports AltGr as Ctrl+Alt; with both down the key goes on to the code below, so
    // characters typed with AltGr are not lost.
    if ((mods & Qt::ControlModifier) && !(mods & Qt::AltModifier)) {
        if (key >= Qt::Key_A && key <= Qt::Key_Z)
            return static_cast<char16_t>(key - Qt::Key_A + 1);
        const QString text = event.text();
        if (!text.isEmpty() && text.at(0).unicode() < 32)
            return text.at(0).unicode();
        return 0;
    }
    switch (key) {
    case Qt::Key_Backspace:
        return 8;
    case Qt::Key_Tab:
        return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 13;
    case Qt::Key_Escape:
        return 27;
    case Qt::Key_Delete:
        return 0;
    default:
        break;
    }
    const QString text = event.text();
    if (text.isEmpty())
        return 0;
    const char16_t c = text.at(0).unicode();
    return c == 127 ? 0 : c;
}

void DrawTriangle(QPainter& p, const QRect& half, bool up, bool pressed, const QColor& colour) {
    // 5 x 5 pixels, centred; a pressed half moves it one pixel right and down.
    const int cx = half.left() + half.width() / 2 + (pressed ? 1 : 0);
    const int cy = half.top() + half.height() / 2 + (pressed ? 1 : 0);
    p.setPen(colour);
    for (int row = 0; row < 5; ++row) {
        // Rows of 1, 1, 3, 3, 5 pixels make a 5 x 5 arrow on a pixel grid.
        const int half_width = row / 2;
        const int y = up ? cy - 2 + row : cy + 2 - row;
        p.drawLine(cx - half_width, y, cx + half_width, y);
    }
}

} // namespace

// ---- TSpinBtn ----------------------------------------------------------------------------

TSpinBtn::TSpinBtn(QWidget* parent) : QWidget(parent) {
    resize(14, 26);
    // The button takes no focus from the field, so a click on an arrow does not set off the
    // field's focusOutEvent.
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
    // The right button is the speed drag's: its press must not open the edit's menu, which
    // would take the mouse for itself.
    setContextMenuPolicy(Qt::PreventContextMenu);
}

TSpinBtn::~TSpinBtn() = default;

std::uint16_t TSpinBtn::RepeatInterval() {
    return g_repeat_interval_ms;
}

QRect TSpinBtn::UpRect() const {
    return QRect(0, 0, width(), height() / 2);
}

QRect TSpinBtn::DownRect() const {
    // The halves share a row: at height 26 the upper has rows 0 to 12 and the lower 12 to 25. A
    // press on row 12 counts as up, since mousePressEvent asks UpRect first.
    const int top = height() / 2 - 1;
    return QRect(0, top, width(), height() - top);
}

void TSpinBtn::Fire(const TNotifyEvent& event, QObject* sender) {
    if (event)
        event(sender);
}

void TSpinBtn::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QPalette& pal = palette();
    const QColor arrow = isEnabled() ? pal.color(QPalette::Active, QPalette::ButtonText)
                                     : pal.color(QPalette::Disabled, QPalette::Dark);
    const QBrush face = pal.brush(QPalette::Active, QPalette::Button);
    const QRect up = UpRect();
    const QRect down = DownRect();
    qDrawWinButton(&p, up, pal, up_pressed_, &face);
    DrawTriangle(p, up, true, up_pressed_, arrow);
    qDrawWinButton(&p, down, pal, down_pressed_, &face);
    DrawTriangle(p, down, false, down_pressed_, arrow);
}

void TSpinBtn::mousePressEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        if (UpRect().contains(point)) {
            up_pressed_ = true;
            // repaint() draws at once; with update() the half would not look pressed until the
            // handler had returned.
            repaint();
            Fire(OnUpClick, this);
            repeating_ = true;
        } else if (DownRect().contains(point)) {
            down_pressed_ = true;
            repaint();
            repeating_ = true;
            Fire(OnDownClick, this);
        }
    } else if (event->button() == Qt::RightButton) {
        speed_mode_ = true;
        // A fresh drag starts at rest: a distance left from the last drag must not count.
        speed_distance_ = 0;
        speed_origin_ =
            static_cast<std::uint16_t>(mapToGlobal(QPoint(point.x(), height() / 2)).y());
        setCursor(Qt::SplitVCursor);
    }
    if (repeating_ || speed_mode_) {
        if (!repeat_timer_) {
            repeat_timer_ = new QTimer(this);
            connect(repeat_timer_, &QTimer::timeout, this, &TSpinBtn::TimerTick);
        }
        g_repeat_interval_ms = 100;
        // The first wait is longer, so that a short click makes one step; TimerTick then sets the
        // shared interval.
        repeat_timer_->start(kFirstRepeatDelay_ms);
    }
}

void TSpinBtn::mouseDoubleClickEvent(QMouseEvent* event) {
    // The second press of a quick pair is a press like any other.
    mousePressEvent(event);
}

void TSpinBtn::mouseMoveEvent(QMouseEvent* event) {
    if (!speed_mode_)
        return;
    const int y = static_cast<int>(event->globalPosition().y());
    // The signed 16-bit cast keeps the distance right on a screen above the main one: an origin of
    // -100 is kept as 65436, and a pointer at -90 gives -65526, which becomes 10. Positive means
    // below the button's middle.
    speed_distance_ = static_cast<std::int16_t>(y - speed_origin_);
    const int distance = std::abs(static_cast<int>(speed_distance_));
    // Each move takes the distance off again, and coming back to the middle does not slow the
    // rate. At a steady 10 pixels the interval goes 100, 90, 80 and so on to 10, where 10 - 10
    // fails the test; it cannot drop below 4 ms.
    if (static_cast<int>(g_repeat_interval_ms) - distance > 3)
        g_repeat_interval_ms = static_cast<std::uint16_t>(g_repeat_interval_ms - distance);
}

void TSpinBtn::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton && speed_mode_) {
        // Cleared before OnSpeedStop runs: Store holds OnValueChange back during a drag, and a
        // value set by a handler from here on must be reported again.
        speed_mode_ = false;
        setCursor(Qt::ArrowCursor);
        // The timer keeps running; its ticks do nothing until the next press.
        Fire(OnSpeedStop, this);
    } else if (event->button() == Qt::LeftButton && repeating_) {
        up_pressed_ = false;
        down_pressed_ = false;
        repaint();
        repeating_ = false;
        if (repeat_timer_)
            repeat_timer_->stop();
    }
}

void TSpinBtn::TimerTick() {
    repeat_timer_->setInterval(g_repeat_interval_ms);
    if (repeating_) {
        try {
            if (up_pressed_)
                Fire(OnUpClick, this);
            else if (down_pressed_)
                Fire(OnDownClick, this);
        } catch (...) {
            // With the timer running, a handler that fails would be called again on each tick
            // while the button is held.
            repeat_timer_->stop();
            throw;
        }
    } else if (speed_mode_ && std::abs(static_cast<int>(speed_distance_)) > kSpeedDeadZone_px) {
        // Fires from 7 pixels off the middle, so a slight movement at the start changes nothing.
        Fire(OnSpeedChange, this);
    }
}

// ---- value helpers ------------------------------------------------------------------------

std::int32_t ClampSpinValue(std::int32_t value, std::int32_t min_value, std::int32_t max_value,
                            bool hex) {
    // Equal limits, such as 0 and 0, mean no limits at all.
    if (max_value == min_value)
        return value;
    if (hex) {
        // Hex values are compared unsigned: with limits 0 and FF, -1 is FFFFFFFF and gives FF,
        // where the decimal branch would give 0.
        const auto v = static_cast<std::uint32_t>(value);
        if (v < static_cast<std::uint32_t>(min_value))
            return min_value;
        if (v > static_cast<std::uint32_t>(max_value))
            return max_value;
        return value;
    }
    if (value < min_value)
        return min_value;
    if (value > max_value)
        return max_value;
    return value;
}

QString FormatSpinValue(std::int32_t value, bool hex, int min_digits) {
    if (!hex)
        return QString::number(value);
    // min_digits pads but does not cut: with 4 digits, 255 gives 00FF and 0x12345 gives 12345. The
    // unsigned cast makes -1 FFFFFFFF instead of a text with a minus.
    return QStringLiteral("%1")
        .arg(static_cast<std::uint32_t>(value), min_digits, 16, QLatin1Char('0'))
        .toUpper();
}

std::optional<std::int32_t> ParseSpinText(const QString& text, bool hex) {
    if (text.isEmpty())
        return std::nullopt;
    if (hex) {
        std::uint64_t v = 0;
        for (QChar ch : text) {
            const int digit = QStringLiteral("0123456789ABCDEF").indexOf(ch.toUpper());
            if (digit < 0)
                return std::nullopt;
            v = v * 16 + static_cast<std::uint64_t>(digit);
            // Checked at each digit, so v stays far below the 64-bit limit however long the text
            // is.
            if (v > std::numeric_limits<std::uint32_t>::max())
                return std::nullopt;
        }
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
    }
    int i = 0;
    bool negative = false;
    if (text.at(0) == u'-' || text.at(0) == u'+') {
        negative = text.at(0) == u'-';
        i = 1;
    }
    if (i >= text.size())
        return std::nullopt;
    std::int64_t v = 0;
    for (; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        if (ch < u'0' || ch > u'9')
            return std::nullopt;
        v = v * 10 + (ch.unicode() - u'0');
        // Lets through one more than the maximum, because the sign is applied later: -2147483648
        // is valid, while 2147483648 without the minus is turned down by the range test below.
        if (v > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1)
            return std::nullopt;
    }
    if (negative)
        v = -v;
    if (v > std::numeric_limits<std::int32_t>::max() ||
        v < std::numeric_limits<std::int32_t>::min())
        return std::nullopt;
    return static_cast<std::int32_t>(v);
}

std::int32_t SpinDragStep(std::int32_t min_value, std::int32_t max_value,
                          std::int16_t speed_distance, int screen_height) {
    // Without an upper limit above the lower one the drag works over 24 bits.
    const std::int64_t range = max_value > min_value ? std::int64_t{max_value} - min_value
                                                     : std::int64_t{0xFFFFFF} - min_value;
    // A tick moves the value by range x distance / (8 x screen height). With limits 0 and 10000 on
    // a 1080-pixel screen, 100 pixels give 1000000 / 8640 = 115; with limits 0 and 100 the result
    // is 0 up to 86 pixels and 1 from 87.
    const std::int64_t divisor = 8 * std::int64_t{screen_height > 0 ? screen_height : 1};
    // 64-bit product: range x distance passes 2^31 on a full 32-bit field dragged far.
    const std::int64_t step = range * speed_distance / divisor;
    return Wrap(step);
}

// ---- TSpinEd ------------------------------------------------------------------------------

TSpinEd::TSpinEd(QWidget* parent) : QLineEdit(parent) {
    resize(72, 24);
    setText(QStringLiteral("0"));
    button_ = new TSpinBtn(this);
    button_->resize(kButtonWidth_px, height() - 2);
    button_->setVisible(true);
    button_->OnUpClick = [this](QObject*) { StepUp(); };
    button_->OnDownClick = [this](QObject*) { StepDown(); };
    button_->OnSpeedChange = [this](QObject*) {
        if (speed_enabled_)
            DragStep();
    };
    button_->OnSpeedStop = [this](QObject*) { DragEnd(); };
    setTextMargins(0, 0, kButtonWidth_px + 2, 0);
    setMinimumHeight(MinimumHeight());
    PlaceButton();
}

void TSpinEd::SetValue(std::int32_t value) {
    Store(value, true);
}

void TSpinEd::SetDispValue(std::int32_t value) {
    Store(value, false);
}

void TSpinEd::Store(std::int32_t value, bool notify) {
    const std::int32_t v = ClampSpinValue(value, min_value_, max_value_, hex_);
    // Written even when the value stays the same: with a maximum of 100 and the value at 100, a
    // typed 150 must turn back into 100.
    setText(FormatSpinValue(v, hex_, max_length_));
    if (v == value_)
        return;
    value_ = v;
    // During a speed drag the whole drag is reported once, at the release.
    if (notify && !button_->SpeedMode() && OnValueChange)
        OnValueChange(this);
}

void TSpinEd::SetReadOnly(bool read_only) {
    read_only_ = read_only;
    QLineEdit::setReadOnly(read_only);
}

QColor TSpinEd::Color() const {
    return palette().color(QPalette::Base);
}

void TSpinEd::SetColor(const QColor& color) {
    QPalette p = palette();
    p.setColor(QPalette::Base, color);
    setPalette(p);
}

void TSpinEd::StepUp() {
    if (read_only_) {
        platform::MessageBeep();
        return;
    }
    // Counts from value_, so text typed but not yet taken over by focusOutEvent is replaced by the
    // step.
    SetValue(Wrap(std::int64_t{value_} + increment_));
}

void TSpinEd::StepDown() {
    if (read_only_)
        return;
    const std::int32_t next = Wrap(std::int64_t{value_} - increment_);
    // In hex, 0 - 1 would be FFFFFFFF and land on the upper limit instead of staying at the
    // bottom.
    if (hex_ && next < 0)
        return;
    SetValue(next);
}

void TSpinEd::DragStep() {
    // A read-only field keeps its value whatever the drag does.
    if (read_only_)
        return;
    const QScreen* s = screen();
    const int screen_height = s ? s->geometry().height() : 480;
    const std::int32_t step =
        SpinDragStep(min_value_, max_value_, button_->SpeedDistance(), screen_height);
    // The distance is positive below the button, hence the minus: pulling up raises the value.
    const std::int32_t next = Wrap(std::int64_t{value_} - step);
    if (hex_ && next < 0)
        SetValue(min_value_);
    else
        SetValue(next);
}

void TSpinEd::DragEnd() {
    // The report that Store held back during the drag; it is given even if the value has not
    // changed.
    if (OnValueChange)
        OnValueChange(this);
}

bool TSpinEd::AcceptsKey(char16_t key) const {
    // Enter is left out and so is refused; Backspace, Ctrl+C and the other control characters pass
    // this test in both modes.
    const bool control = key < 32 && key != 13;
    bool accepted;
    if (hex_) {
        accepted = control || (key >= u'0' && key <= u'9') || (key >= u'A' && key <= u'F') ||
                   (key >= u'a' && key <= u'f');
        if (accepted && max_length_ > 0 && text().size() >= max_length_ && !hasSelectedText() &&
            key > 32)
            accepted = false;
    } else {
        // A minus passes at any place; a text such as 1-2 is judged as a whole by ParseSpinText
        // when the focus leaves.
        accepted = control || key == u'-' || (key >= u'0' && key <= u'9');
    }
    // Backspace and printable characters would change the text; Ctrl+C does not and stays allowed.
    if (!editor_enabled_ && accepted && (key == 8 || key >= 32))
        accepted = false;
    return accepted;
}

int TSpinEd::MinimumHeight() const {
    const int system_height = QFontMetrics(QApplication::font()).height();
    const int edit_height = fontMetrics().height();
    constexpr int kBorderHeight_px = 1;
    // With both fonts 16 pixels high this gives 16 / 4 + 16 + 4 + 2 = 26.
    return std::min(system_height, edit_height) / 4 + edit_height + 4 * kBorderHeight_px + 2;
}

void TSpinEd::PlaceButton() {
    const int frame =
        hasFrame() ? style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this) : 0;
    button_->setGeometry(width() - frame - button_->width(), frame, button_->width(),
                         height() - 2 * frame);
}

void TSpinEd::keyPressEvent(QKeyEvent* event) {
    if (OnKeyDown)
        OnKeyDown(this, *event);
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    if (ctrl && event->key() == Qt::Key_Up)
        StepUp();
    else if (ctrl && event->key() == Qt::Key_Down)
        StepDown();

    // Caught before the character filter: Ctrl+V counts as character 22, which AcceptsKey lets
    // through, and QLineEdit would then paste without the length limit of PasteLimited. The key
    // ends here even when cutting or pasting is not allowed, and OnKeyPress does not see it.
    if (event->matches(QKeySequence::Cut) || event->matches(QKeySequence::Paste)) {
        if (CanCutPaste()) {
            if (event->matches(QKeySequence::Paste))
                PasteLimited();
            else
                cut();
        }
        return;
    }
    // A field that is not editable loses no text to Delete either.
    if (!editor_enabled_ &&
        (event->matches(QKeySequence::Delete) || event->matches(QKeySequence::DeleteEndOfWord) ||
         event->matches(QKeySequence::DeleteEndOfLine))) {
        return;
    }

    char16_t key = KeyChar(*event);
    if (key != 0) {
        if (!AcceptsKey(key)) {
            platform::MessageBeep();
            return;
        }
        if (OnKeyPress) {
            const char16_t typed = key;
            OnKeyPress(this, key);
            if (key == 0)
                return;
            // The event still holds the character as typed, so a changed one goes in through
            // insert() and the event ends here. The new character does not pass AcceptsKey again,
            // and a control character put in its place is dropped.
            if (key != typed) {
                if (key >= 32 && !isReadOnly())
                    insert(QString(QChar(key)));
                return;
            }
        }
        // The edit's own length limit: a full field takes no more characters.
        if (key >= 32 && max_length_ > 0 && text().size() >= max_length_ && !hasSelectedText())
            return;
    }
    QLineEdit::keyPressEvent(event);
}

void TSpinEd::keyReleaseEvent(QKeyEvent* event) {
    if (OnKeyUp)
        OnKeyUp(this, *event);
    QLineEdit::keyReleaseEvent(event);
}

void TSpinEd::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    const bool left_down = event->reason() == Qt::MouseFocusReason ||
                           (QGuiApplication::mouseButtons() & Qt::LeftButton);
    // QLineEdit selects everything itself when Tab brings the focus, which is why the other branch
    // has to deselect after it. With a mouse press a full selection is not made, since the press
    // goes on to place the cursor.
    if (auto_select_ && !left_down)
        selectAll();
    else if (!auto_select_)
        deselect();
    if (OnEnter)
        OnEnter(this);
}

void TSpinEd::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    // Another window becoming active, or a popup, is no move to another control.
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason)
        return;
    // Nor is the field being hidden or its window going away.
    if (!isVisible())
        return;
    std::int32_t v = 0;
    const QString t = text();
    if (t.isEmpty()) {
        setText(QStringLiteral("0"));
    } else if (const auto parsed = ParseSpinText(t, hex_)) {
        v = *parsed;
    } else {
        // Text that does not parse, which includes numbers beyond 32 bits, becomes the lower
        // limit; an empty field counts as 0, which SetValue still clamps.
        v = min_value_;
    }
    // Rewrites the text as well, so a decimal 007 becomes 7, and OnValueChange comes before
    // OnExit.
    SetValue(v);
    if (OnExit)
        OnExit(this);
}

void TSpinEd::resizeEvent(QResizeEvent* event) {
    QLineEdit::resizeEvent(event);
    PlaceButton();
}

void TSpinEd::changeEvent(QEvent* event) {
    QLineEdit::changeEvent(event);
    // The minimum height follows the font; a resize below it gives that height.
    if (event->type() == QEvent::FontChange)
        setMinimumHeight(MinimumHeight());
}

void TSpinEd::mousePressEvent(QMouseEvent* event) {
    // Set anew by each press, so another button pressed before the left one is released cancels
    // the click.
    pressed_inside_ = event->button() == Qt::LeftButton;
    if (OnMouseDown)
        OnMouseDown(this, *event);
    QLineEdit::mousePressEvent(event);
}

void TSpinEd::mouseMoveEvent(QMouseEvent* event) {
    if (OnMouseMove)
        OnMouseMove(this, *event);
    QLineEdit::mouseMoveEvent(event);
}

void TSpinEd::mouseReleaseEvent(QMouseEvent* event) {
    QLineEdit::mouseReleaseEvent(event);
    if (OnMouseUp)
        OnMouseUp(this, *event);
    const bool click = pressed_inside_ && event->button() == Qt::LeftButton &&
                       rect().contains(event->position().toPoint());
    pressed_inside_ = false;
    if (click && OnClick)
        OnClick(this);
}

void TSpinEd::mouseDoubleClickEvent(QMouseEvent* event) {
    // pressed_inside_ is not set here, so the second release of a double click gives no second
    // OnClick.
    QLineEdit::mouseDoubleClickEvent(event);
    if (OnDblClick)
        OnDblClick(this);
}

void TSpinEd::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = createStandardContextMenu();
    for (QAction* action : menu->actions()) {
        const QString name = action->objectName();
        if (name == QLatin1String("edit-cut") && !CanCutPaste()) {
            action->setEnabled(false);
        } else if (name == QLatin1String("edit-paste")) {
            action->setEnabled(action->isEnabled() && CanCutPaste());
            // The standard action pastes without the length limit, so its own connection has to go
            // before PasteLimited takes its place.
            action->disconnect();
            connect(action, &QAction::triggered, this, &TSpinEd::PasteLimited);
        } else if (name == QLatin1String("edit-delete") && !editor_enabled_) {
            action->setEnabled(false);
        }
    }
    menu->exec(event->globalPos());
    delete menu;
}

void TSpinEd::PasteLimited() {
    QString pasted = QGuiApplication::clipboard()->text();
    pasted.remove(u'\r');
    pasted.remove(u'\n');
    if (max_length_ > 0) {
        // Selected text is about to be replaced and does not count: with max_length_ 8, 6
        // characters and 2 of them selected, 4 may come in.
        const qsizetype room = max_length_ - (text().size() - selectedText().size());
        pasted.truncate(std::max<qsizetype>(room, 0));
    }
    insert(pasted);
}

void TSpinEd::dragEnterEvent(QDragEnterEvent* event) {
    // A drop changes the text as a paste does, so the same condition governs both.
    if (!CanCutPaste()) {
        event->ignore();
        return;
    }
    QLineEdit::dragEnterEvent(event);
}

void TSpinEd::dropEvent(QDropEvent* event) {
    if (!CanCutPaste()) {
        event->ignore();
        return;
    }
    QLineEdit::dropEvent(event);
}

} // namespace controls
