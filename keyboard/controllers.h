#pragma once
// The real-time controls of the "Keyboard" page: the MIDI controller and its slider, the
// card's NRPN sound parameters and their slider, pitch bend with its sensitivity, and the
// controller reset. Each message goes out on the selected manual's channel and is remembered
// in that manual's record.
#include "station/context.h"

#include <QObject>

#include <array>
#include <cstdint>

class QComboBox;
class QLabel;
class QPushButton;
class QWidget;

namespace controls {
class TNewSlider;
class TSpinEd;
} // namespace controls

namespace keyboard {

// The controller list: entry text and controller number; defaults in kDefaultControllerValues.
struct ControllerEntry {
    const char* text;
    std::uint8_t controller;
};
inline constexpr std::array<ControllerEntry, station::kControllerCount> kControllers{{
    {"Volume", 7},
    {"Pan", 10},
    {"Pedal", 64},
    {"Modulation", 1},
    {"Expression", 11},
    {"Reverb", 91},
    {"Chorus", 93},
}};

// The NRPN list: the index is the parameter number sent.
struct NrpnEntry {
    const char* text;
    std::int16_t minimum;
    std::int16_t maximum;
    bool realtime;
};
inline constexpr std::array<NrpnEntry, station::kNrpnCount> kNrpnParameters{{
    {"LFO1 delay", 0, 5900, false},       {"LFO1 freq", 0, 127, true},
    {"LFO2 delay", 0, 5900, false},       {"LFO2 freq", 0, 127, true},
    {"Env1 delay", 0, 5900, false},       {"Env1 attack", 0, 5940, false},
    {"Env1 hold", 0, 8191, false},        {"Env1 decay", 0, 5940, false},
    {"Env1 sustain", 0, 127, false},      {"Env1 release", 0, 5940, false},
    {"Env1 delay", 0, 5900, false},       {"Env1 attack", 0, 5940, false},
    {"Env1 hold", 0, 8191, false},        {"Env1 decay", 0, 5940, false},
    {"Env1 sustain", 0, 127, false},      {"Env1 release", 0, 5940, false},
    {"Initial pitch", -8192, 8191, true}, {"LFO1 to pitch", -127, 127, true},
    {"LFO2 to pitch", -127, 127, true},   {"Env1 to pitch", -127, 127, false},
    {"LFO1 to vol.", 0, 127, true},       {"Initial cutoff", 0, 127, true},
    {"Initial resonance", 0, 127, false}, {"LFO1 to filter", 0, 127, true},
    {"Env1 to filter", -127, 127, false}, {"Chorus", 0, 255, false},
    {"Reverb ", 0, 255, false},
}};

inline constexpr int kStartNrpnParameter = 26;
inline constexpr std::uint16_t kCenterPitchBend = 8192;

class Controllers : public QObject {
    Q_OBJECT
public:
    Controllers(station::AppContext& ctx, QWidget* page);

    // Start-up: "Volume" chosen, then the NRPN parameter 26, neither running its handler.
    void ChooseStartController();
    void ChooseStartNrpn();
    // The controller, NRPN, sensitivity and pitch-bend controls from the selected manual's
    // record, without running a change handler.
    void ShowManualSettings();

    void CLComboChange();
    void CLSliderValueChange();
    void CLSliderDispValue();
    void CLSliderThumbDblClick();
    void CmbLNrpnChange();
    void sLNrpnValueChange();
    void sLNrpnDispValue();
    void sLNrpnThumbDblClick();
    void sLBendValueChange();
    void sLBendThumbDblClick();
    void SpinPbsenzChange();
    void bLResetClick();

    std::uint8_t CurrentController = 7;

    QLabel* LController;
    QComboBox* CLCombo;
    controls::TNewSlider* CLSlider;
    QLabel* CLValue;
    QLabel* LNrpn;
    QComboBox* CmbLNrpn;
    controls::TNewSlider* sLNrpn;
    QLabel* NrpnValue;
    QLabel* LRealtime;
    QPushButton* bLReset;
    QLabel* LPitchBend;
    controls::TNewSlider* sLBend;
    QLabel* LSensitivity;
    controls::TSpinEd* SpinPbSenz;

private:
    station::ManualSettings& Selected() { return ctx_.Manuals[ctx_.SelectedManual]; }
    std::uint16_t Channel() const {
        return static_cast<std::uint16_t>(ctx_.Manuals[ctx_.SelectedManual].Channel);
    }

    station::AppContext& ctx_;
    // Set while a new NRPN parameter's range is put on the slider (see CmbLNrpnChange).
    bool changing_range_ = false;
};

} // namespace keyboard
