/*
 * Paints a caption as shadow, highlight and text, straight or turned by an angle, and can act as a
 * push button. A style sets the directions, depths and highlight colour, a scheme sets the
 * colours, and setting one of these by hand makes the style or scheme custom. While a style or
 * scheme is being applied, applying_ keeps its own changes from being taken for the owner's.
 * Measuring and painting work out the copies' offsets from the same fields, and mouse events on a
 * button label switch it between raised and sunken.
 */
#include "lbleffct.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPolygonF>
#include <QTransform>

#include <algorithm>
#include <array>
#include <cmath>

namespace controls {

namespace {

// Colours are given as 0x00BBGGRR.
QColor FromBgr(std::uint32_t bgr) {
    // The lowest byte is red: 0x00FFFF gives red 255, green 255 and blue 0, which is yellow.
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

// Indexed by TEffectDirection, so the entries must stay in the order of the enum; y grows
// downwards, hence (0, -1) for edUp.
constexpr std::array<QPoint, 9> kDirectionOffsets = {
    QPoint(0, 0), QPoint(0, -1), QPoint(1, -1), QPoint(1, 0),   QPoint(1, 1),
    QPoint(0, 1), QPoint(-1, 1), QPoint(-1, 0), QPoint(-1, -1),
};
static_assert(kDirectionOffsets.size() == edUpLeft + 1);

} // namespace

QPoint DirectionOffset(TEffectDirection direction) {
    return direction <= edUpLeft ? kDirectionOffsets[direction] : QPoint();
}

SchemeColours SchemeTable(TColourScheme scheme) {
    switch (scheme) {
    case csText:
        return {FromBgr(0xFFFFFF), FromBgr(0x808080), FromBgr(0x000000)};
    case csEmbossed:
        return {FromBgr(0xFFFFFF), FromBgr(0x000000), FromBgr(0xC0C0C0)};
    case csGold:
        return {FromBgr(0x00FFFF), FromBgr(0x000000), FromBgr(0x008080)};
    case csSteel:
        return {FromBgr(0xFFFF00), FromBgr(0x800000), FromBgr(0x808000)};
    case csCustom:
    case csWindows:
        break;
    }
    return {FromBgr(0xFFFFFF), FromBgr(0x000000), FromBgr(0x808080)};
}

TLabelEffect::TLabelEffect(QWidget* parent) : TLabelEffect(QString(), parent) {}

TLabelEffect::TLabelEffect(const QString& caption, QWidget* parent)
    : TCustomLabel(caption, true, parent) {
    QFont f(QStringLiteral("Times New Roman"));
    f.setPointSize(20);
    setFont(f);
    custom_ = SchemeTable(csWindows);
    SetColourScheme(csWindows);
    ApplyStyle(esRaised);
    // Comes last because the size depends on the font, depths and directions set above.
    resize(sizeHint());
}

void TLabelEffect::SetDepthHighlight(TEffectDepth depth) {
    depth_highlight_ = depth;
    StyleChanged();
}

void TLabelEffect::SetDepthShadow(TEffectDepth depth) {
    depth_shadow_ = depth;
    StyleChanged();
}

void TLabelEffect::SetDirectionHighlight(TEffectDirection direction) {
    direction_highlight_ = direction;
    StyleChanged();
}

void TLabelEffect::SetDirectionShadow(TEffectDirection direction) {
    direction_shadow_ = direction;
    StyleChanged();
}

void TLabelEffect::StyleChanged() {
    // Going to esCustom keeps the depths and directions just set, but ApplyStyle also ends the
    // button behaviour and takes the highlight colour from the scheme again.
    if (!applying_)
        SetEffectStyle(esCustom);
    update();
}

void TLabelEffect::SetColourHighlight(const QColor& colour) {
    colour_highlight_ = colour;
    ColoursChanged();
}

void TLabelEffect::SetColourShadow(const QColor& colour) {
    colour_shadow_ = colour;
    ColoursChanged();
}

void TLabelEffect::ColoursChanged() {
    if (!applying_) {
        colour_scheme_ = csCustom;
        // ApplyStyle reads custom_ under csCustom; with an old set there, the next press of a
        // button label would bring back the old highlight.
        custom_ = {colour_highlight_, colour_shadow_, FontColor()};
    }
    update();
}

void TLabelEffect::SetColourScheme(TColourScheme scheme) {
    const SchemeColours colours = scheme == csCustom ? custom_ : SchemeTable(scheme);
    applying_ = true;
    colour_scheme_ = scheme;
    colour_highlight_ = colours.highlight;
    colour_shadow_ = colours.shadow;
    SetFontColor(colours.text);
    applying_ = false;
    // csCustom keeps the colours last in use.
    custom_ = colours;
    update();
}

void TLabelEffect::SetEffectStyle(TEffectStyle style) {
    ApplyStyle(style);
}

void TLabelEffect::ApplyStyle(TEffectStyle style) {
    // The highlight is taken from the scheme at each change of style, because esFlying replaces it
    // with the shadow colour and leaving that style must undo this.
    const SchemeColours scheme = colour_scheme_ == csCustom ? custom_ : SchemeTable(colour_scheme_);
    applying_ = true;
    colour_highlight_ = scheme.highlight;
    switch (style) {
    case esNone:
        direction_highlight_ = edNone;
        direction_shadow_ = edNone;
        depth_highlight_ = 0;
        depth_shadow_ = 0;
        as_button_ = false;
        break;
    case esCustom:
        as_button_ = false;
        break;
    // esRaised and esSunken leave as_button_ alone, since a button label switches between these
    // two; the other styles end the button.
    case esRaised:
        direction_highlight_ = edUpLeft;
        direction_shadow_ = edDownRight;
        depth_highlight_ = 1;
        depth_shadow_ = 1;
        break;
    case esSunken:
        direction_highlight_ = edDownRight;
        direction_shadow_ = edUpLeft;
        depth_highlight_ = 1;
        depth_shadow_ = 1;
        break;
    case esShadow:
        direction_highlight_ = edNone;
        direction_shadow_ = edDownRight;
        depth_highlight_ = 0;
        depth_shadow_ = 2;
        as_button_ = false;
        break;
    case esFlying:
        direction_highlight_ = edDownRight;
        direction_shadow_ = edDownRight;
        depth_highlight_ = 1;
        depth_shadow_ = 5;
        colour_highlight_ = scheme.shadow;
        as_button_ = false;
        break;
    }
    effect_style_ = style;
    applying_ = false;
    update();
}

void TLabelEffect::SetAsButton(bool on) {
    as_button_ = on;
    if (on)
        ApplyStyle(esRaised);
}

void TLabelEffect::SetAngle(TAngleRange degrees) {
    // Values above 360 become 360, which still counts as turned: only 0 takes the straight path in
    // paintEvent.
    angle_ = std::min<TAngleRange>(degrees, 360);
    if (angle_ != 0)
        setAlignment(Qt::AlignLeft | Qt::AlignTop);
    update();
}

QColor TLabelEffect::FontColor() const {
    return palette().color(QPalette::WindowText);
}

void TLabelEffect::SetFontColor(const QColor& colour) {
    QPalette p = palette();
    p.setColor(QPalette::WindowText, colour);
    setPalette(p);
    if (!applying_)
        custom_.text = colour;
    update();
}

// The furthest a copy reaches left and up, at most 0. For esRaised the highlight is at (-1, -1)
// and the shadow at (1, 1), which gives (-1, -1); paintEvent shifts by the opposite, so the
// highlight lands at (0, 0), the text at (1, 1) and the shadow at (2, 2).
QPoint TLabelEffect::OffsetBase() const {
    const QPoint h = DirectionOffset(direction_highlight_) * depth_highlight_;
    const QPoint s = DirectionOffset(direction_shadow_) * depth_shadow_;
    return QPoint(std::min({0, h.x(), s.x()}), std::min({0, h.y(), s.y()}));
}

QSize TLabelEffect::sizeHint() const {
    const QPoint h = DirectionOffset(direction_highlight_) * depth_highlight_;
    const QPoint s = DirectionOffset(direction_shadow_) * depth_shadow_;
    const QPoint low = OffsetBase();
    const QPoint high(std::max({0, h.x(), s.x()}), std::max({0, h.y(), s.y()}));
    const int flags = TextFlags();
    const QSize extent =
        fontMetrics().boundingRect(QRect(0, 0, 10000, 10000), flags, text()).size();
    // esRaised adds 1 - (-1) = 2 pixels each way, esFlying 5 - 0 = 5.
    return extent + QSize(high.x() - low.x(), high.y() - low.y());
}

void TLabelEffect::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(font());
    const int flags = TextFlags();
    const QPoint base = -OffsetBase();
    const QPoint highlight = base + DirectionOffset(direction_highlight_) * depth_highlight_;
    const QPoint shadow = base + DirectionOffset(direction_shadow_) * depth_shadow_;
    const QColor text_colour =
        isEnabled() ? FontColor() : palette().color(QPalette::Disabled, QPalette::WindowText);

    if (angle_ == 0) {
        if (!Transparent())
            p.fillRect(rect(), Color());
        const QRect r = rect();
        p.setPen(colour_shadow_);
        p.drawText(r.translated(shadow), flags, text());
        p.setPen(colour_highlight_);
        p.drawText(r.translated(highlight), flags, text());
        p.setPen(text_colour);
        p.drawText(r.translated(base), flags, text());
        return;
    }

    // Rotated text turns about the label's centre, counter-clockwise for positive angles; its
    // box is the text's width with three spaces more, so that the ends do not touch the edge.
    const QFontMetrics fm = fontMetrics();
    const int w = fm.horizontalAdvance(text() + QStringLiteral("   "));
    const int h = fm.height();
    const QRectF box(-w / 2.0, -h / 2.0, w, h);
    QTransform turn;
    turn.translate(width() / 2.0, height() / 2.0);
    // Qt's positive angles turn clockwise on screen, hence the minus. The calls act on points in
    // reverse order, so the box, centred on (0, 0), turns first and then moves to the label's
    // centre.
    turn.rotate(-double(angle_));
    if (!Transparent()) {
        p.setPen(Qt::NoPen);
        p.setBrush(Color());
        p.drawPolygon(turn.map(QPolygonF(box)));
    }
    const auto draw = [&](QPoint offset, const QColor& colour) {
        p.save();
        p.translate(offset);
        // Combined with the shift already set, the turn acts on the text first. The shift
        // therefore stays in screen directions: a shadow at edDown falls downwards at every angle.
        p.setTransform(turn, true);
        p.setPen(colour);
        p.drawText(box, Qt::AlignCenter | (flags & Qt::TextShowMnemonic), text());
        p.restore();
    };
    draw(shadow, colour_shadow_);
    draw(highlight, colour_highlight_);
    draw(base, text_colour);
}

void TLabelEffect::mousePressEvent(QMouseEvent* event) {
    ClickPressed(*event);
    if (as_button_ && event->button() == Qt::LeftButton && isEnabled() && effect_style_ != esSunken)
        ApplyStyle(esSunken);
    if (OnMouseDown)
        OnMouseDown(this, *event);
}

void TLabelEffect::mouseMoveEvent(QMouseEvent* event) {
    // Counts only while the left button alone is held. Qt keeps sending moves to the pressed
    // widget outside its rectangle, so the label rises when the pointer leaves and sinks again
    // when it returns.
    if (as_button_ && event->buttons() == Qt::LeftButton) {
        const TEffectStyle wanted =
            rect().contains(event->position().toPoint()) ? esSunken : esRaised;
        if (wanted != effect_style_)
            ApplyStyle(wanted);
    }
    if (OnMouseMove)
        OnMouseMove(this, *event);
}

void TLabelEffect::mouseReleaseEvent(QMouseEvent* event) {
    const bool inside = rect().contains(event->position().toPoint());
    // Raised before the handlers run, so that one that throws does not leave the label sunken. For
    // a release outside, mouseMoveEvent raises the label as the pointer goes out.
    if (as_button_ && inside)
        ApplyStyle(esRaised);
    if (OnMouseUp)
        OnMouseUp(this, *event);
    ClickReleased(*event, inside);
}

void TLabelEffect::mouseDoubleClickEvent(QMouseEvent* event) {
    // The second press of a double click sinks a button label like the first.
    if (as_button_ && event->button() == Qt::LeftButton && effect_style_ != esSunken)
        ApplyStyle(esSunken);
    ClickDoubled(*event);
}

} // namespace controls
