#pragma once
// The instrument list and bank of each manual row, and the card's synthesizer emulation on
// the "AWE32" page. The lists show the manager library's names for the chosen bank.
#include <QObject>

#include <array>
#include <cstdint>

class QComboBox;
class QLabel;
class QWidget;

namespace controls {
class TSpinEd;
}

namespace station {
struct AppContext;
}

namespace keyboard {

inline constexpr std::array<const char*, 4> kEmulations{"General MIDI", "Roland GS", "MT 32",
                                                        "User Synth"};

// "007:" and the name: the program number in three digits and the name the manager reports.
QString InstrumentEntry(int program, const std::string& name);

class Instruments : public QObject {
    Q_OBJECT
public:
    Instruments(station::AppContext& ctx, QWidget* keyboard_page, QWidget* awe32_page);
    ~Instruments() override;

    // The lists begin at `left` (after the manual's label) and end before "Bank".
    void PlaceLists(int left);
    // Start-up: the emulation the card is in, shown without running the handler.
    void ShowEmulation(std::uint16_t emulation);
    // Bank select and program change of one manual, as its row shows them.
    void SendBankAndProgram(int manual);

    void FillInstrumentList(int manual);
    void RefreshInstruments();
    // How many programs of the current user bank have an instrument, shown by the user banks
    // group.
    void ShowInstrumentCount();
    void UInstrChange();
    void LInstrChange();
    void SUBankChange();
    void SLBankChange();
    void SelectSynChange();

    QComboBox* UInstr;
    QComboBox* LInstr;
    QLabel* LUBank;
    QLabel* LLBank;
    controls::TSpinEd* SUBank;
    controls::TSpinEd* SLBank;
    QLabel* LSynth; // "Synth emulation:"
    QComboBox* SelectSyn;

private:
    QComboBox* List(int manual) const;
    controls::TSpinEd* Bank(int manual) const;

    station::AppContext& ctx_;
};

} // namespace keyboard
