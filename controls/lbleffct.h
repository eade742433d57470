#pragma once
// TLabelEffect, a label drawn three times: a shadow copy, a highlight copy (each shifted by
// depth x direction) and the text itself; optionally rotated, optionally a push button that
// looks sunken while pressed.
#include "customlabel.h"

#include <QColor>
#include <QPoint>
#include <cstdint>

namespace controls {

enum TEffectDirection : std::uint8_t {
    edNone,
    edUp,
    edUpRight,
    edRight,
    edDownRight,
    edDown,
    edDownLeft,
    edLeft,
    edUpLeft
};
enum TEffectStyle : std::uint8_t { esNone, esCustom, esRaised, esSunken, esShadow, esFlying };
enum TColourScheme : std::uint8_t { csCustom, csText, csWindows, csEmbossed, csGold, csSteel };
using TEffectDepth = std::uint8_t;
using TAngleRange = std::uint16_t; // degrees, 0..360

// Pixel offset of one unit of depth in a direction.
QPoint DirectionOffset(TEffectDirection direction);

struct SchemeColours {
    QColor highlight, shadow, text;
};
// The fixed colours of a scheme (csCustom has none of its own: csWindows' are returned).
SchemeColours SchemeTable(TColourScheme scheme);

class TLabelEffect : public TCustomLabel {
    Q_OBJECT
public:
    // Times New Roman 20 in grey, transparent, raised, Windows colours.
    explicit TLabelEffect(QWidget* parent = nullptr);
    explicit TLabelEffect(const QString& caption, QWidget* parent = nullptr);

    TEffectDepth DepthHighlight() const { return depth_highlight_; }
    void SetDepthHighlight(TEffectDepth depth);
    TEffectDepth DepthShadow() const { return depth_shadow_; }
    void SetDepthShadow(TEffectDepth depth);
    TEffectDirection DirectionHighlight() const { return direction_highlight_; }
    void SetDirectionHighlight(TEffectDirection direction);
    TEffectDirection DirectionShadow() const { return direction_shadow_; }
    void SetDirectionShadow(TEffectDirection direction);
    QColor ColourHighlight() const { return colour_highlight_; }
    void SetColourHighlight(const QColor& colour); // scheme becomes csCustom
    QColor ColourShadow() const { return colour_shadow_; }
    void SetColourShadow(const QColor& colour); // scheme becomes csCustom
    TEffectStyle EffectStyle() const { return effect_style_; }
    void SetEffectStyle(TEffectStyle style);
    TColourScheme ColourScheme() const { return colour_scheme_; }
    void SetColourScheme(TColourScheme scheme); // sets both copies' colours and the font colour
    bool AsButton() const { return as_button_; }
    void SetAsButton(bool on); // True applies esRaised
    TAngleRange Angle() const { return angle_; }
    void SetAngle(TAngleRange degrees); // not 0: alignment becomes left
    // The text colour (the font's colour).
    QColor FontColor() const;
    void SetFontColor(const QColor& colour);

    QSize sizeHint() const override;

    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseMove;
    TMouseEvent OnMouseUp;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void ApplyStyle(TEffectStyle style);
    void StyleChanged();
    void ColoursChanged();
    QPoint OffsetBase() const;

    TEffectDepth depth_highlight_ = 1;
    TEffectDepth depth_shadow_ = 1;
    TEffectDirection direction_highlight_ = edUpLeft;
    TEffectDirection direction_shadow_ = edDownRight;
    QColor colour_highlight_;
    QColor colour_shadow_;
    TEffectStyle effect_style_ = esRaised;
    TColourScheme colour_scheme_ = csWindows;
    SchemeColours custom_;
    bool as_button_ = false;
    TAngleRange angle_ = 0;
    bool applying_ = false;
};

} // namespace controls
