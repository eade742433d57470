#include "app/piano.h"

#include "app/capturebox.h"
#include "app/dialogcapture.h"
#include "app/menucapture.h"
#include "banks/frmsbku.h"
#include "banks/userbanks.h"
#include "card/card.h"
#include "controls/lbleffct.h"
#include "effects/effectsmanager.h"
#include "keyboard/controllers.h"
#include "keyboard/instruments.h"
#include "keyboard/keyboardpiano.h"
#include "keyboard/manualrows.h"
#include "mixer/mixerpanel.h"
#include "platform/qt/fixeddialog.h"
#include "platform/windows/savefailures.h"
#include "platform/windows/userservices.h"
#include "player/playpanel.h"
#include "programs/midibridge/startbridge.h"
#include "station/devicelist.h"
#include "station/frmname.h"
#include "station/settings.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QShowEvent>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>

namespace app {

namespace {

constexpr const char* kFatalNoManager = "Fatal: Cannot open AWEMAN.DLL !";
constexpr const char* kNoEmuBasePort = "Attention: Cannot find EMU base addres in SYSTEM.INI !";

// Keeps every hint from showing while the settings turn hints off.
class HintSwitch : public QObject {
public:
    explicit HintSwitch(const station::AppContext& ctx) : ctx_(ctx) {}
    bool eventFilter(QObject*, QEvent* event) override {
        return event->type() == QEvent::ToolTip && !ctx_.ShowHints;
    }

private:
    const station::AppContext& ctx_;
};

} // namespace

TfrmPiano::TfrmPiano(Options options)
    : QWidget(nullptr),
      midi_(options.manager_sender ? std::move(options.manager_sender)
                                   : station::MidiOutput::ManagerSender(
                                         [this](std::uint32_t m) { ctx_.Manager.AweSendMidi(m); })),
      ctx_(midi_, options.bus ? *options.bus : card::Open()),
      start_midi_bridge_(options.start_midi_bridge) {
    ctx_.ProgramDir = std::move(options.program_dir);
    setWindowTitle(QStringLiteral("Meridola (2nd try)"));
    setWindowIconText(QStringLiteral("MERIDOLA"));
    // Single fixed border: the client area cannot be resized or maximised; the title bar
    // offers minimise and close only.
    platform::MakeFixedDialog(*this, QSize(kClientWidth, kClientHeight), true, true);

    Devices = std::make_unique<station::DeviceList>(ctx_, this);
    Capture = std::make_unique<CaptureBox>(ctx_, this);

    AWEBook = new QTabWidget(this);
    AWEBook->setGeometry(4, 54, kClientWidth - 8, kClientHeight - 58);
    AWEBook->setFocusPolicy(Qt::NoFocus);
    KeyboardPage = new QWidget;
    Awe32Page = new QWidget;
    EffectsPage = new QWidget;
    AWEBook->addTab(KeyboardPage, QStringLiteral("Keyboard"));
    AWEBook->addTab(Awe32Page, QStringLiteral("AWE32"));
    AWEBook->addTab(EffectsPage, QStringLiteral("Effects manager"));
    QObject::connect(AWEBook, &QTabWidget::currentChanged, this, [this](int) { AWEBookChange(); });

    Manuals = std::make_unique<keyboard::ManualRows>(ctx_, KeyboardPage);
    Manuals->OnManualSelected = [this] { ShowManualSettings(); };
    Instrument = std::make_unique<keyboard::Instruments>(ctx_, KeyboardPage, Awe32Page);
    Instrument->PlaceLists(std::max(Manuals->LabelEffect1->geometry().right(),
                                    Manuals->LabelEffect3->geometry().right()) +
                           6);
    Controls = std::make_unique<keyboard::Controllers>(ctx_, KeyboardPage);
    Mixer = std::make_unique<mixer::MixerPanel>(ctx_, Awe32Page);
    UserBanks = std::make_unique<banks::UserBanks>(ctx_, Awe32Page);
    Effects = std::make_unique<effects::EffectsManager>(ctx_, EffectsPage);
    Player = std::make_unique<player::PlayPanel>(ctx_, *Devices, KeyboardPage);
    Effects->CheckCaptureBox = [this] { Capture->CheckBox1->setChecked(true); };

    // Every file dialog from here on suspends the keyboard capture while it is open.
    dialog_capture_ = std::make_unique<DialogCapture>(ctx_, platform::User());
    platform::SetUserServices(dialog_capture_.get());

    // The effect variation name dialog, hidden and reused.
    frmEfx = std::make_unique<station::TfrmEfx>();
    ctx_.frmEfx = frmEfx.get();
    // The bank information dialog, hidden until a bank's information is shown.
    frmSBK = std::make_unique<banks::TfrmSBK>(this);
    UserBanks->frmSBK = frmSBK.get();

    FormCreate();
}

TfrmPiano::~TfrmPiano() {
    FormDestroy();
    if (&platform::User() == dialog_capture_.get())
        platform::SetUserServices(&dialog_capture_->Inner());
}

void TfrmPiano::FormCreate() {
    // The manager library: without it nothing else can work, so end without touching any file.
    if (!ctx_.Manager.AweOpen()) {
        platform::ShowMessage(platform::MsgType::Error, kFatalNoManager);
        ctx_.StartFailed = true;
        return;
    }
    // The program folder came with the options (the running executable's folder).
    // The mixer presets of MIXER.DAT there.
    Mixer->LoadMixerPresets();

    // The SBWIN.INI profile, open until shut-down.
    ctx_.SbwinIni.emplace(station::files::kSbwinIni);
    // The EMU base port from SYSTEM.INI: the EMU8000 sits 0x400 above the Sound Blaster base.
    if (auto port = station::EmuBasePortFromSystemIni())
        ctx_.Card.SetEmuBasePort(*port);
    else
        platform::ShowMessage(platform::MsgType::Error, kNoEmuBasePort);
    // The MERIDOLA.INI profile, open until shut-down, and the settings of both profiles.
    ctx_.MeridolaIni.emplace(ctx_.ProgramDir + station::files::kMeridolaIni);
    const station::Settings settings = station::ReadSettings(*ctx_.MeridolaIni, *ctx_.SbwinIni);
    // The keyboard capture as its check box shows it.
    ctx_.CaptureKeys = Capture->CheckBox1->isChecked();
    // Message boxes show plain text buttons: the program's style gives them no pictures.
    // The MIDI output device list, with the card's own device found.
    Devices->FillMidiDeviceList();
    // The manuals' first settings: octaves 5 and 3, the stored channels, the upper manual
    // selected, "Volume" the controller shown.
    station::ManualSettings& upper = ctx_.Manuals[station::kUpperManual];
    station::ManualSettings& lower = ctx_.Manuals[station::kLowerManual];
    upper = station::ManualSettings{};
    lower = station::ManualSettings{};
    upper.Octave = 5;
    lower.Octave = 3;
    upper.Channel = static_cast<std::int16_t>(settings.UpperChannel);
    lower.Channel = static_cast<std::int16_t>(settings.LowerChannel);
    ctx_.SelectedManual = station::kUpperManual;
    Controls->ChooseStartController();
    // Output through the manager library from the start.
    Devices->SelectManagerEntry();
    // The card's state into the window: the variations stored in SBWIN.INI,
    ctx_.ReverbVariation = settings.ReverbVariation;
    ctx_.ChorusVariation = settings.ChorusVariation;
    // the sound memory sizes,
    ctx_.Manager.AweGetDramInfo(ctx_.DramTotal, ctx_.DramFree);
    // the emulation the card is in,
    Instrument->ShowEmulation(ctx_.Manager.AweGetEmulation());
    // user bank 1's description,
    UserBanks->ShowBankDescription(1);
    // the custom variations of REVERB.DAT and CHORUS.DAT,
    Effects->LoadCustomVariations();
    // the stored variations selected,
    Effects->SelectVariations();
    // the sound memory gauge,
    UserBanks->ShowMemoryGauge();
    // and the current user bank's information.
    UserBanks->SBanknoUpClick();
    // The page shown when the program last ended.
    AWEBook->setCurrentIndex(settings.LastPage);
    // Both instrument lists, which send bank select and program change, and the user bank's
    // instrument count.
    Instrument->RefreshInstruments();
    // The last NRPN parameter selected.
    Controls->ChooseStartNrpn();
    // The custom reverb rows, named from MERIDOLA.INI's "Reverb parameters".
    ctx_.ReverbParameterNames = settings.ReverbParameterNames;
    Effects->FillParameterRows();
    // The selected chorus, then the selected reverb, into the chip.
    Effects->ApplySelections();
    // The MIDI digital equalizer of SBWIN.INI: its sliders take the values, applying them.
    Mixer->SetStartEqualizer(settings.Treble, settings.Bass);
    // Bank select and program change of both manuals, upper first.
    Instrument->SendBankAndProgram(station::kUpperManual);
    Instrument->SendBankAndProgram(station::kLowerManual);
    // Hints on or off.
    ctx_.ShowHints = settings.ShowHints;
    // The bank browser opens in the stored folder.
    ctx_.SbkPath = settings.SbkPath;
    UserBanks->StartBrowser(ctx_.SbkPath);
    // The mixer chip into the mixer panel.
    Mixer->RefreshMixerPanel();
    // The activation handler and the key hook: keys pressed before this point are never
    // captured.
    InstallHooks();
}

void TfrmPiano::InstallHooks() {
    hint_switch_ = std::make_unique<HintSwitch>(ctx_);
    key_hook_ = std::make_unique<keyboard::KeyHook>(ctx_);
    qApp->installEventFilter(hint_switch_.get());
    qApp->installEventFilter(key_hook_.get());
    menu_capture_ = std::make_unique<MenuCapture>(ctx_);
    qApp->installEventFilter(menu_capture_.get());
    QObject::connect(qApp, &QGuiApplication::applicationStateChanged, this,
                     [this](Qt::ApplicationState state) {
                         if (state == Qt::ApplicationActive)
                             AppActivate();
                     });
}

void TfrmPiano::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!start_midi_bridge_ || ctx_.StartFailed)
        return;
    start_midi_bridge_ = false;
    // After the window has been drawn; the start never waits for the bridge, and a bridge
    // that cannot start leaves the window as it is: the card plays without it.
    QTimer::singleShot(0, this, [] { platform::StartMidiBridge(); });
}

void TfrmPiano::AppActivate() {
    // The levels other programs set appear on return.
    if (Mixer && !ctx_.StartFailed)
        Mixer->RefreshMixerPanel();
}

void TfrmPiano::AWEBookChange() {
    // Switching pages shows the page and nothing more; the page is stored at shut-down.
}

void TfrmPiano::ShowManualSettings() {
    Manuals->ShowManualSettings();
    Controls->ShowManualSettings();
}

void TfrmPiano::FormDestroy() {
    if (destroyed_)
        return;
    destroyed_ = true;
    if (menu_capture_)
        qApp->removeEventFilter(menu_capture_.get());
    if (key_hook_) {
        qApp->removeEventFilter(key_hook_.get());
        key_hook_->ReleaseHeldKeys(); // before the device closes
    }
    // Nothing to store after a failed start.
    if (ctx_.StartFailed)
        return;
    // The MIDI output device and the manager library closed.
    ctx_.Midi.MidiDeviceClose();
    ctx_.Manager.AweClose();
    // The variations and the equalizer into SBWIN.INI, the channels and the page into
    // MERIDOLA.INI; both profiles closed.
    station::Settings settings;
    settings.ReverbVariation = ctx_.ReverbVariation;
    settings.ChorusVariation = ctx_.ChorusVariation;
    settings.Treble = ctx_.EqTreble;
    settings.Bass = ctx_.EqBass;
    settings.UpperChannel = ctx_.Manuals[station::kUpperManual].Channel;
    settings.LowerChannel = ctx_.Manuals[station::kLowerManual].Channel;
    settings.LastPage = AWEBook->currentIndex();
    station::WriteSettings(settings, *ctx_.SbwinIni, *ctx_.MeridolaIni);
    ctx_.SbwinIni.reset();
    ctx_.MeridolaIni.reset();
    // The mixer presets into MIXER.DAT.
    Mixer->SaveMixerPresets();
    // Every settings file that kept its old contents, and why, in one box.
    if (const auto failures = platform::TakeSaveFailures(); !failures.empty())
        platform::ShowMessage(platform::MsgType::Error, platform::DescribeSaveFailures(failures));
}

} // namespace app
