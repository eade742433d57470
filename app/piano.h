#pragma once
// TfrmPiano, MERIDOLA's main window. It owns the pages and composes the groups; each group
// holds its own controls and handlers over the shared context. Its creation runs the start-up
// sequence that brings the settings and the card's state into the window; its destruction the
// shut-down sequence that stores them.
#include "station/context.h"
#include "station/midiout.h"

#include <QWidget>

#include <memory>
#include <string>

class QTabWidget;

namespace mixer {
class MixerPanel;
}

namespace banks {
class TfrmSBK;
class UserBanks;
} // namespace banks

namespace effects {
class EffectsManager;
}

namespace station {
class DeviceList;
class TfrmEfx;
} // namespace station

namespace keyboard {
class Controllers;
class Instruments;
class KeyHook;
class ManualRows;
} // namespace keyboard

namespace player {
class PlayPanel;
}

namespace app {

class CaptureBox;
class DialogCapture;

class TfrmPiano : public QWidget {
    Q_OBJECT
    // First, so that they outlive the groups that refer to them.
    station::MidiOutput midi_;
    station::AppContext ctx_;

public:
    struct Options {
        std::string program_dir; // with a trailing '/'
        // Where the manager route's messages go; empty: the manager library.
        station::MidiOutput::ManagerSender manager_sender;
        // The card's port bus; null: the card, opened as the window is built.
        platform::PortBus* bus = nullptr;
        // Once the window is up, start the MIDI bridge of the Windows directory unless one
        // runs or SYSTEM.INI turns it off. The program asks for it; tests of the window do not.
        bool start_midi_bridge = false;
    };

    // Builds the window and runs FormCreate.
    explicit TfrmPiano(Options options);
    ~TfrmPiano() override; // runs FormDestroy

    bool StartFailed() const { return ctx_.StartFailed; }
    station::AppContext& Context() { return ctx_; }

    void FormCreate();
    void FormDestroy();
    // The application became active again.
    void AppActivate();
    void AWEBookChange();
    // Loads every settings control of the "Keyboard" page from the selected manual's record.
    void ShowManualSettings();

    static constexpr int kClientWidth = 486;
    static constexpr int kClientHeight = 351;

    QTabWidget* AWEBook;
    QWidget* KeyboardPage;
    QWidget* Awe32Page;
    QWidget* EffectsPage;
    std::unique_ptr<station::DeviceList> Devices;
    std::unique_ptr<CaptureBox> Capture;
    std::unique_ptr<keyboard::ManualRows> Manuals;
    std::unique_ptr<keyboard::Instruments> Instrument;
    std::unique_ptr<keyboard::Controllers> Controls;
    std::unique_ptr<mixer::MixerPanel> Mixer;
    std::unique_ptr<banks::UserBanks> UserBanks;
    std::unique_ptr<effects::EffectsManager> Effects;
    std::unique_ptr<player::PlayPanel> Player; // the MIDI file player on the "Keyboard" page
    // The bank information dialog, created hidden.
    std::unique_ptr<banks::TfrmSBK> frmSBK;
    std::unique_ptr<station::TfrmEfx> frmEfx;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void InstallHooks();

    std::unique_ptr<DialogCapture> dialog_capture_;
    std::unique_ptr<keyboard::KeyHook> key_hook_;
    std::unique_ptr<QObject> menu_capture_;
    std::unique_ptr<QObject> hint_switch_;
    bool destroyed_ = false;
    bool start_midi_bridge_ = false; // still to be started at the first show
};

} // namespace app
