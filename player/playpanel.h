#pragma once
// The MIDI file player panel of the "Keyboard" page: a check box switches the player on, a
// button chooses the file, the media player's buttons run it and a gauge shows the position,
// which the user may drag to move it. While the player is on, the program's own MIDI goes
// through the manager library, so that the sequencer has the card's synth to itself.
#include "platform/qt/mediaplayer.h"
#include "platform/windows/mcisequencer.h"

#include <QObject>

#include <cstdint>
#include <string>

class QCheckBox;
class QFrame;
class QLabel;
class QTimer;
class QToolButton;
class QWidget;

namespace controls {
class TDragGauge;
}

namespace station {
struct AppContext;
class DeviceList;
} // namespace station

namespace player {

inline constexpr const char* kNoMidiFile = "(none)";

// The gauge's value at `position_ms` of `length_ms`: the percentage, rounded to the nearest
// integer with halves to the even neighbour; 0 for a song without length.
int MidiGaugeValue(std::uint32_t position_ms, std::uint32_t length_ms);
// The position a gauge dropped at `value` percent stands for, rounded the same way.
std::uint32_t MidiDropPosition(std::uint32_t length_ms, int value);
// The folder part of a path, up to and including its last '/'; empty without one.
std::string MidiFolderPart(const std::string& path);
// The dialog's initial folder from the stored "MIDIPath": its folder part without the trailing
// '/', unless that is the root.
std::string MidiDialogFolder(const std::string& midi_path);

class PlayPanel : public QObject {
    Q_OBJECT
public:
    // The player plays on its own thread; with a clock (tests) it plays by that clock alone.
    PlayPanel(station::AppContext& ctx, station::DeviceList& devices, QWidget* page,
              platform::MciSequencer::Clock clock = {});
    ~PlayPanel() override;

    void UseMPlayerClick();
    void OpenMidFileClick();
    void MPlayerPostClick(platform::TMPBtnType button);
    void MIDTimerTimer();
    void GMIDFileStartDrag();
    void GMIDFileEndDrag();

    QFrame* Panel;
    QCheckBox* UseMPlayer;
    QToolButton* OpenMidFile;
    QLabel* LMidfCaption; // "Midi file:"
    QLabel* LMidf;
    platform::TMediaPlayer* MPlayer;
    controls::TDragGauge* GMIDFile;
    QTimer* MIDTimer;

private:
    void SwitchOn();
    void SwitchOff();
    // Opens the sequencer on the player's file; false (after the error box) when it cannot.
    bool OpenSequencer();
    void ShowPlayerError();

    station::AppContext& ctx_;
    station::DeviceList& devices_;
    // Switching on moved the output from a system device to the manager route.
    bool moved_output_ = false;
};

} // namespace player
