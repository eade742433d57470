#pragma once
// The "Mixer" group of the "AWE32" page: the card's output levels on the mixer chip, the MIDI
// digital equalizer of the EMU8000, and the named mixer presets kept in MIXER.DAT.
#include "mixer/mixerdat.h"
#include "mixer/mixerobj.h"

#include <QObject>

#include <array>
#include <cstdint>

class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QMenu;
class QWidget;

namespace station {
struct AppContext;
}
namespace controls {
class TNewSlider;
class TSpinBtn;
} // namespace controls
namespace mixer {

class MixerPanel : public QObject {
    Q_OBJECT
public:
    MixerPanel(station::AppContext& ctx, QWidget* awe32_page);
    ~MixerPanel() override;

    // Start-up: MIXER.DAT of the program folder into the list (created empty when missing).
    void LoadMixerPresets();
    // Shut-down: the list into MIXER.DAT, unless the file that was there could not be read.
    void SaveMixerPresets();
    // The mixer chip into the sliders and labels, as other programs may have left it.
    void RefreshMixerPanel();
    // Start-up: the equalizer settings of SBWIN.INI into the two sliders, applied to the chip.
    void SetStartEqualizer(int treble, int bass);

    // The current panel as a preset: the seven sliders and the gain factor.
    MixerObj PanelValues() const;
    std::uint8_t GainFactor() const { return gain_; }

    // One row of the five chip levels (master volume, treble, bass, .WAV, MIDI): its table
    // entry, its slider and its value label.
    struct LevelRow;
    struct Level {
        const LevelRow* row = nullptr;
        controls::TNewSlider* slider = nullptr;
        QLabel* value = nullptr;
    };
    // The value change of a level's slider: the level to both channels of the chip, the value
    // into the label.
    void LevelValueChange(const Level& level);
    void STrebleValueChange();
    void STrebleThumbDblClick();
    void SBassValueChange();
    void SBassThumbDblClick();
    void SGainUpClick();
    void SGainDownClick();
    void cmbMixerChange();
    void MixerMenuPopup();
    void SaveNewClick();
    void RenameClick();
    void SysexClick();
    void DeleteClick();

    QGroupBox* GroupBox1; // "Mixer"
    QGroupBox* GroupBox2; // "Master controls"
    controls::TNewSlider* SldMaster;
    controls::TNewSlider* sldTreble;
    controls::TNewSlider* sldBass;
    controls::TNewSlider* sldDAC;
    controls::TNewSlider* SldMidi;
    controls::TNewSlider* STreble;
    controls::TNewSlider* SBass;
    QLabel* LMaster;
    QLabel* LTreble;
    QLabel* LBass;
    QLabel* LDac;
    QLabel* LMidi;
    QLabel* LDTreble;
    QLabel* LDBass;
    QLabel* LGain;
    controls::TSpinBtn* SGain;
    QLabel* LSaved; // "Saved:"
    QComboBox* cmbMixer;
    QMenu* MixerMenu;
    QAction* SaveNew;
    QAction* Rename;
    QAction* Sysex;
    QAction* Delete;
    QAction* Close;

private:
    // The factor into the label; SetGain also into the chip.
    void ShowGain(std::uint8_t factor);
    void SetGain(std::uint8_t factor);
    void ApplyEqualizer();
    int FindExact(const QString& name) const;
    void SelectIgnoringCase(const QString& name);
    bool AskPresetName(const QString& name, QString& entered);

    station::AppContext& ctx_;
    std::array<Level, 5> levels_;
    std::uint8_t gain_ = 8; // the form's "x8"
    MixerFileState file_state_ = MixerFileState::Created;
};

} // namespace mixer
