#pragma once
// The manual rows of the "Keyboard" page: the selectors of the upper and lower manual with
// their bracket, the octave spin edit and the note velocity slider. They show and edit the
// record of the selected manual.
#include <QObject>

#include <functional>

class QRadioButton;
class QLabel;
class QWidget;

namespace controls {
class TLabelEffect;
class TNewSlider;
class TSpinEd;
} // namespace controls

namespace station {
struct AppContext;
}

namespace keyboard {

class ManualRows : public QObject {
    Q_OBJECT
public:
    ManualRows(station::AppContext& ctx, QWidget* page);

    // Runs after the selected manual changed, to load every settings control of the page
    // (the main window's ShowManualSettings).
    std::function<void()> OnManualSelected;

    void UpperKeybClick();
    void LowerKeybClick();
    // Octave and note velocity of the selected manual, without running a change handler.
    void ShowManualSettings();
    void SpinOctaveChange();
    void SNVelValueChange();
    void SNVelThumbDblClick();

    QRadioButton* UpperKeyb;
    QRadioButton* LowerKeyb;
    controls::TLabelEffect* LabelEffect1; // "Upper keyboard"
    controls::TLabelEffect* LabelEffect3; // "Lower keyboard"
    // The bracket: each manual's vertical line and tick, and the line into the settings area.
    QWidget* UpperBracketLine;
    QWidget* UpperBracketTick;
    QWidget* LowerBracketLine;
    QWidget* LowerBracketTick;
    QWidget* BracketFoot;
    QLabel* LOctave;
    controls::TSpinEd* SpinOctave;
    QLabel* LNoteVel;
    controls::TNewSlider* SNVel;
    QLabel* LNVelValue; // the velocity in decimal

private:
    void SelectManual(int manual);

    station::AppContext& ctx_;
};

} // namespace keyboard
