#pragma once
// The card as a whole: the engine's state and output (or why it is silent), its voices against
// its polyphony, the level of its output, sound memory and the user banks in it, the current
// reverb, chorus and equalizer, the messages received and dropped, the bridge, and the
// recorder with its Record and Stop buttons.
#include "view/cardreader.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace view {

class LevelMeter;

class CardPanel : public QWidget {
    Q_OBJECT
public:
    explicit CardPanel(QWidget* parent = nullptr);
    void Show(const CardSnapshot& snapshot);

    QLineEdit* RecordFile = nullptr;
    QPushButton* BtnRecord = nullptr;
    QPushButton* BtnStop = nullptr;

Q_SIGNALS:
    void recordClicked(const QString& file);
    void stopClicked();

private:
    void ShowSlow(const CardSnapshot& s);
    void ShowLevel(const CardSnapshot& s);

    QLabel* engine_ = nullptr;
    QLabel* reason_ = nullptr;
    QLabel* voices_ = nullptr;
    LevelMeter* meter_ = nullptr;
    QLabel* level_ = nullptr;
    QLabel* memory_ = nullptr;
    QLabel* banks_ = nullptr;
    QLabel* emulation_ = nullptr;
    QLabel* reverb_ = nullptr;
    QLabel* chorus_ = nullptr;
    QLabel* equalizer_ = nullptr;
    QLabel* messages_ = nullptr;
    QLabel* bridge_ = nullptr;
    QLabel* recorder_ = nullptr;
    std::uint64_t slow_version_ = ~0ull;
    // The level line as last shown, in tenths of a dB, and the counters.
    int peak_ = 1, rms_ = 1;
    std::uint64_t clips_ = ~0ull, received_ = ~0ull, dropped_ = ~0ull, lost_ = ~0ull;
    unsigned voices_shown_ = ~0u, polyphony_shown_ = ~0u;
    std::uint64_t next_text_ns_ = 0;
};

inline constexpr std::uint64_t kTextIntervalNs = 250'000'000;

// The lines the panel shows, as pure functions of the snapshot (tested alone).
QString EngineLine(const card::EngineStatus& engine);
QString MemoryLine(const card::SoundMemoryInfo& memory);
QString LevelLine(const card::OutputLevel& level);
QString EqualizerLine(const EffectsState& effects);
QString BridgeLine(bool running, const platform::MidiBridgeStatus& bridge);
QString RecorderLine(const card::RecorderStatus& recorder);

} // namespace view
