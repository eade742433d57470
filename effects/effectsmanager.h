#pragma once
// The "Effects manager" page: the reverb and chorus variation lists with their custom
// variations in REVERB.DAT and CHORUS.DAT, the editors of their register values, the test
// buttons, the effects engine reset, import of effect files and export as configuration SysEx.
// Every selection goes into the EMU8000 at once.
#include "access/emu8000.h"
#include "effects/chorusview.h"
#include "effects/variationfile.h"
#include "station/context.h"

#include <QObject>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <tuple>

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QWidget;

namespace controls {
class TcheckList;
class TNewSlider;
class TSpinEd;
} // namespace controls

namespace effects {

inline constexpr int kReverbRows = 28;
static_assert(kReverbRows == std::tuple_size_v<decltype(awe::ReverbParameterBlock::words)>);

// A parameter row as drawn: the name, one tab, four upper-case hexadecimal digits.
QString ParameterRow(const QString& name, std::uint16_t value);
// What a drawn row shows: the four characters after the first tab read as hexadecimal (0
// when they are not), and the text before the first tab.
std::uint16_t RowValue(const QString& row);
QString RowName(const QString& row);

class EffectsManager : public QObject {
    Q_OBJECT
public:
    EffectsManager(station::AppContext& ctx, QWidget* page);
    ~EffectsManager() override;

    // Start-up: the custom names into the lists, then the selections of ctx.ReverbVariation
    // and ctx.ChorusVariation (an index naming no entry selects entry 0).
    void LoadCustomVariations();
    void SelectVariations();
    // Start-up: the 28 rows from ctx.ReverbParameterNames and the custom reverb block.
    void FillParameterRows();
    // Start-up: the selected chorus, then the selected reverb, into the chip.
    void ApplySelections();

    // Record k of the kind's file, or nothing when the file does not hold it.
    std::optional<ReverbVariation> ReadCustomReverb(int k) const;
    std::optional<ChorusVariation> ReadCustomChorus(int k) const;
    void SaveCustomVariation(VariationKind kind);

    void CstReverbChange();
    void cstChorusChange();
    void RListChange();
    void SpinRValExit();
    void SlideRValValueChange();
    void SlideRValEndSlide();
    void RTestClick();
    void BTestChorusClick();
    void EfxResetClick();
    void BtnRSaveClick() { SaveCustomVariation(VariationKind::Reverb); }
    void BitChSaveClick() { SaveCustomVariation(VariationKind::Chorus); }
    void RRenameClick() { RenameVariation(VariationKind::Reverb); }
    void CRenameClick() { RenameVariation(VariationKind::Chorus); }
    void RDeleteClick() { DeleteVariation(VariationKind::Reverb); }
    void CDeleteClick() { DeleteVariation(VariationKind::Chorus); }
    void RImportClick();
    void RSysxClick();
    void CSysXClick();

    // The test buttons turn the capture on by checking the capture check box; the window
    // installs this.
    std::function<void()> CheckCaptureBox;

    int CurrentRow() const { return current_row_; }
    // The values the rows show: the page's reverb block.
    const std::array<std::uint16_t, kReverbRows>& RowValues() const { return rows_.words; }

    QGroupBox* GroupReverb;
    QComboBox* CstReverb;
    controls::TcheckList* RList;
    QGroupBox* Parameter;
    QLabel* ValueLabel;
    controls::TSpinEd* SpinRVal;
    controls::TNewSlider* SlideRVal;
    QPushButton* RTest;
    QPushButton* BtnRSave;
    QPushButton* RRename;
    QPushButton* RDelete;
    QPushButton* RSysx;

    QGroupBox* GroupChorus;
    QComboBox* cstChorus;
    std::array<QLabel*, 5> ChParmLabels;
    controls::TSpinEd* ChParm1;
    controls::TSpinEd* ChParm2;
    controls::TSpinEd* ChParm3;
    controls::TSpinEd* ChParm4;
    controls::TSpinEd* ChParm5;
    QPushButton* BTestChorus;
    QPushButton* BitChSave;
    QPushButton* CRename;
    QPushButton* CDelete;
    QPushButton* CSysX;

    QPushButton* RImport;
    QPushButton* EfxReset;

private:
    VariationFile File(VariationKind kind) const;
    QComboBox* List(VariationKind kind) const;
    void RenameVariation(VariationKind kind);
    void DeleteVariation(VariationKind kind);
    void ExportSysex(VariationKind kind);
    // Rows from the given words; row 0 current and selected, its value in the editors.
    void ShowReverbWords(const std::array<std::uint16_t, kReverbRows>& words);
    void SetRowValue(int row, std::uint16_t value);
    void DrawRow(int row);
    void DrawRows();
    void ShowChorusBlock();
    void CaptureOn();

    station::AppContext& ctx_;
    // The page's model: the 28 words the rows show and the editors change, and the rows'
    // names. The rows are drawn from them and never read back. The effects engine's custom
    // block takes the words on "Test Reverb", a selection or a SysEx import.
    awe::ReverbParameterBlock rows_{};
    std::array<QString, kReverbRows> row_names_;
    ChorusView chorus_view_;
    int current_row_ = 0;
    bool loading_row_ = false;
};

} // namespace effects
