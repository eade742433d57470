#include "app/piano.h"

#include "access/awemanager.h"
#include "access/emu8000.h"
#include "app/capturebox.h"
#include "app/dialogcapture.h"
#include "banks/frmsbku.h"
#include "banks/userbanks.h"
#include "controls/lbleffct.h"
#include "effects/effectsmanager.h"
#include "keyboard/controllers.h"
#include "keyboard/instruments.h"
#include "keyboard/keyboardpiano.h"
#include "keyboard/manualrows.h"
#include "mixer/mixerpanel.h"
#include "platform/userservices.h"
#include "player/playpanel.h"
#include "station/devicelist.h"
#include "station/frmname.h"
#include "station/settings.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QTabWidget>

#include <algorithm>

namespace app {

namespace {

constexpr const char* kFatalNoManager = "Fatal: Cannot open AWEMAN.DLL !";
constexpr const char* kNoEmuBasePort = "Attention: Cannot find EMU base addres in SYSTEM.INI !";

// Keeps every hint from showing while the settings turn hints off.
class HintSwitch : public QObject {
public:
    explicit HintSwitch(const AppContext& ctx) : ctx_(ctx) {}
    bool eventFilter(QObject*, QEvent* event) override {
        return event->type() == QEvent::ToolTip && !ctx_.ShowHints;
    }

private:
    const AppContext& ctx_;
};

} // namespace

TfrmPiano::TfrmPiano(Options options)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                           Qt::WindowCloseButtonHint),
      midi_(options.manager_sender ? std::move(options.manager_sender)
                                   : MidiOutput::ManagerSender(&awe::AweSendMidi)),
      ctx_(midi_) {
    ctx_.ProgramDir = std::move(options.program_dir);
    setWindowTitle(QStringLiteral("Meridola (2nd try)"));
    setWindowIconText(QStringLiteral("MERIDOLA"));
    // Single fixed border: the client area cannot be resized or maximised.
    setFixedSize(kClientWidth, kClientHeight);

    Devices = std::make_unique<DeviceList>(ctx_, this);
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

    Manuals = std::make_unique<ManualRows>(ctx_, KeyboardPage);
    Manuals->OnManualSelected = [this] { ShowManualSettings(); };
    Instrument = std::make_unique<Instruments>(ctx_, KeyboardPage, Awe32Page);
    Instrument->PlaceLists(std::max(Manuals->LabelEffect1->geometry().right(),
                                    Manuals->LabelEffect3->geometry().right()) +
                           6);
    Controls = std::make_unique<Controllers>(ctx_, KeyboardPage);
    Mixer = std::make_unique<mixer::MixerPanel>(ctx_, Awe32Page);
    UserBanks = std::make_unique<banks::UserBanks>(ctx_, Awe32Page);
    Effects = std::make_unique<effects::EffectsManager>(ctx_, EffectsPage);
    Player = std::make_unique<PlayPanel>(ctx_, *Devices, KeyboardPage);
    Effects->CheckCaptureBox = [this] { Capture->CheckBox1->setChecked(true); };

    // Every file dialog from here on suspends the keyboard capture while it is open.
    dialog_capture_ = std::make_unique<DialogCapture>(ctx_, platform::User());
    platform::SetUserServices(dialog_capture_.get());

    // The effect variation name dialog, hidden and reused.
    frmEfx = std::make_unique<effects::TfrmEfx>();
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
    // 1. Without the manager library nothing else can work: end without touching any file.
    if (!awe::AweOpen()) {
        platform::ShowMessage(platform::MsgType::Error, kFatalNoManager);
        ctx_.StartFailed = true;
        return;
    }
    // 2. ProgramDir came with the options (the running executable's folder).
    // 3.
    Mixer->LoadMixerPresets();

    // 4.
    ctx_.SbwinIni.emplace(files::kSbwinIni);
    // 5. The EMU8000 sits 0x400 above the Sound Blaster base port.
    if (auto port = EmuBasePortFromSystemIni())
        awe::EmuBasePort = *port;
    else
        platform::ShowMessage(platform::MsgType::Error, kNoEmuBasePort);
    // 6.
    ctx_.MeridolaIni.emplace(ctx_.ProgramDir + files::kMeridolaIni);
    const Settings settings = ReadSettings(*ctx_.MeridolaIni, *ctx_.SbwinIni);
    // 7.
    ctx_.CaptureKeys = Capture->CheckBox1->isChecked();
    // 8. Message boxes show plain text buttons: the program's style gives them no pictures.
    // 9.
    Devices->FillMidiDeviceList();
    // 10.
    ManualSettings& upper = ctx_.Manuals[kUpperManual];
    ManualSettings& lower = ctx_.Manuals[kLowerManual];
    upper = ManualSettings{};
    lower = ManualSettings{};
    upper.Octave = 5;
    lower.Octave = 3;
    upper.Channel = static_cast<std::int16_t>(settings.UpperChannel);
    lower.Channel = static_cast<std::int16_t>(settings.LowerChannel);
    ctx_.SelectedManual = kUpperManual;
    Controls->ChooseStartController();
    // 11.
    Devices->SelectManagerEntry();
    // 12.1
    ctx_.ReverbVariation = settings.ReverbVariation;
    ctx_.ChorusVariation = settings.ChorusVariation;
    // 12.2
    awe::AweGetDramInfo(ctx_.DramTotal, ctx_.DramFree);
    // 12.3
    Instrument->ShowEmulation(awe::AweGetEmulation());
    // 12.4
    UserBanks->ShowBankDescription(1);
    // 12.5
    Effects->LoadCustomVariations();
    // 12.6
    Effects->SelectVariations();
    // 12.7
    UserBanks->ShowMemoryGauge();
    // 12.8
    UserBanks->SBanknoUpClick();
    // 13.
    AWEBook->setCurrentIndex(settings.LastPage);
    // 14.
    Instrument->RefreshInstruments();
    // 15.
    Controls->ChooseStartNrpn();
    // 16.
    ctx_.ReverbParameterNames = settings.ReverbParameterNames;
    Effects->FillParameterRows();
    // 17.
    Effects->ApplySelections();
    // 18. The MIDI digital EQ sliders take these values, applying them.
    Mixer->SetStartEqualizer(settings.Treble, settings.Bass);
    // 19.
    Instrument->SendBankAndProgram(kUpperManual);
    Instrument->SendBankAndProgram(kLowerManual);
    // 20.
    ctx_.ShowHints = settings.ShowHints;
    // 21. The bank browser opens in this folder.
    ctx_.SbkPath = settings.SbkPath;
    UserBanks->StartBrowser(ctx_.SbkPath);
    // 22.
    Mixer->RefreshMixerPanel();
    // 23. Keys pressed before this point are never captured.
    InstallHooks();
}

void TfrmPiano::InstallHooks() {
    hint_switch_ = std::make_unique<HintSwitch>(ctx_);
    key_hook_ = std::make_unique<KeyHook>(ctx_);
    qApp->installEventFilter(hint_switch_.get());
    qApp->installEventFilter(key_hook_.get());
    QObject::connect(qApp, &QGuiApplication::applicationStateChanged, this,
                     [this](Qt::ApplicationState state) {
                         if (state == Qt::ApplicationActive)
                             AppActivate();
                     });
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
    if (key_hook_) {
        qApp->removeEventFilter(key_hook_.get());
        key_hook_->FlushPendingRelease();
    }
    // 1.
    if (ctx_.StartFailed)
        return;
    // 2. and 3.
    ctx_.Midi.MidiDeviceClose();
    awe::AweClose();
    // 4. to 6.
    Settings settings;
    settings.ReverbVariation = ctx_.ReverbVariation;
    settings.ChorusVariation = ctx_.ChorusVariation;
    settings.Treble = ctx_.EqTreble;
    settings.Bass = ctx_.EqBass;
    settings.UpperChannel = ctx_.Manuals[kUpperManual].Channel;
    settings.LowerChannel = ctx_.Manuals[kLowerManual].Channel;
    settings.LastPage = AWEBook->currentIndex();
    WriteSettings(settings, *ctx_.SbwinIni, *ctx_.MeridolaIni);
    ctx_.SbwinIni.reset();
    ctx_.MeridolaIni.reset();
    // 7.
    Mixer->SaveMixerPresets();
}

} // namespace app
