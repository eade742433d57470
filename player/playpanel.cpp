#include "player/playpanel.h"

#include "controls/drggauge.h"
#include "station/context.h"
#include "station/devicelist.h"
#include "station/messagedlgnocapture.h"
#include "station/settings.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QStyle>
#include <QTimer>
#include <QToolButton>

#include <cmath>

namespace player {

namespace {

constexpr int kTimerIntervalMs = 500;
constexpr const char* kOpenTitle = "Open Midi File for playing";
constexpr const char* kMidiFilter = "MIDI files|*.mid";

using platform::btPause;
using platform::btPlay;
using platform::btStop;
using platform::ButtonBit;

} // namespace

int MidiGaugeValue(std::uint32_t position_ms, std::uint32_t length_ms) {
    if (length_ms == 0)
        return 0;
    // nearbyint rounds halves to the even neighbour in the default rounding mode.
    return static_cast<int>(
        std::nearbyint(static_cast<double>(position_ms) / static_cast<double>(length_ms) * 100.0));
}

std::uint32_t MidiDropPosition(std::uint32_t length_ms, int value) {
    const double ms = std::nearbyint(static_cast<double>(length_ms) / 100.0 * value);
    if (ms <= 0)
        return 0;
    return ms >= static_cast<double>(length_ms) ? length_ms : static_cast<std::uint32_t>(ms);
}

std::string MidiFolderPart(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string MidiDialogFolder(const std::string& midi_path) {
    std::string folder = MidiFolderPart(midi_path);
    if (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

PlayPanel::PlayPanel(station::AppContext& ctx, station::DeviceList& devices, QWidget* page,
                     platform::MciSequencer::Clock clock)
    : QObject(page), ctx_(ctx), devices_(devices) {
    // The band between the manual rows and the settings rows is the page's free room.
    Panel = new QFrame(page);
    Panel->setObjectName(QStringLiteral("PlayPanel"));
    Panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel->setGeometry(24, 80, 374, 54);

    UseMPlayer = new QCheckBox(QStringLiteral("MIDI Player"), Panel);
    UseMPlayer->setGeometry(6, 4, 96, 20);
    UseMPlayer->setChecked(false);
    UseMPlayer->setFocusPolicy(Qt::NoFocus);

    OpenMidFile = new QToolButton(Panel);
    OpenMidFile->setGeometry(104, 3, 24, 22);
    OpenMidFile->setIcon(Panel->style()->standardIcon(QStyle::SP_DialogOpenButton));
    OpenMidFile->setToolTip(QStringLiteral("Open MIDI file"));
    OpenMidFile->setFocusPolicy(Qt::NoFocus);
    OpenMidFile->setEnabled(false);

    LMidfCaption = new QLabel(QStringLiteral("Midi file:"), Panel);
    LMidfCaption->setGeometry(136, 6, 56, 16);
    LMidf = new QLabel(QString::fromLatin1(kNoMidiFile), Panel);
    LMidf->setGeometry(194, 6, 174, 16);

    MPlayer = clock ? new platform::TMediaPlayer(std::move(clock), Panel)
                    : new platform::TMediaPlayer(Panel);
    MPlayer->setGeometry(6, 28, 84, 22);
    MPlayer->setToolTip(QStringLiteral("Playing controls"));
    MPlayer->SetEnabledButtons(0);

    GMIDFile = new controls::TDragGauge(Panel);
    GMIDFile->setGeometry(96, 29, 272, 20);
    GMIDFile->setToolTip(QStringLiteral("You can drag to a new position"));
    GMIDFile->SetBarColor(QColor(0, 0, 128));
    GMIDFile->SetTextStyle(controls::tsNone);
    GMIDFile->SetMaxValue(100);

    MIDTimer = new QTimer(this);
    MIDTimer->setInterval(kTimerIntervalMs);

    // A state set from the program runs the handler as a click does.
    QObject::connect(UseMPlayer, &QCheckBox::toggled, this, [this](bool) { UseMPlayerClick(); });
    QObject::connect(OpenMidFile, &QToolButton::clicked, this, [this] { OpenMidFileClick(); });
    QObject::connect(MIDTimer, &QTimer::timeout, this, [this] { MIDTimerTimer(); });
    MPlayer->OnPostClick = [this](platform::TMPBtnType button) { MPlayerPostClick(button); };
    MPlayer->OnButtonError = [this](platform::TMPBtnType) { ShowPlayerError(); };
    GMIDFile->OnStartDrag = [this](QObject*) { GMIDFileStartDrag(); };
    GMIDFile->OnEndDrag = [this](QObject*) { GMIDFileEndDrag(); };
}

PlayPanel::~PlayPanel() {
    MIDTimer->stop();
    MPlayer->OnPostClick = nullptr;
    MPlayer->OnButtonError = nullptr;
    GMIDFile->OnStartDrag = nullptr;
    GMIDFile->OnEndDrag = nullptr;
}

void PlayPanel::ShowPlayerError() {
    station::MessageDlgNoCapture(ctx_, MPlayer->ErrorMessage(), platform::MsgType::Error,
                                 platform::mbOK);
}

void PlayPanel::UseMPlayerClick() {
    if (UseMPlayer->isChecked())
        SwitchOn();
    else
        SwitchOff();
}

bool PlayPanel::OpenSequencer() {
    if (!MPlayer->Open()) {
        platform::ShowMessage(platform::MsgType::Error, MPlayer->ErrorMessage(), platform::mbOK);
        return false;
    }
    if (!MPlayer->SetTimeFormat(platform::TMPTimeFormats::tfMilliseconds))
        ShowPlayerError();
    return true;
}

void PlayPanel::SwitchOn() {
    // 1. The sequencer plays to the card's synth: the program's own output leaves the device.
    if (!ctx_.Midi.UseManager) {
        devices_.SelectManagerEntry();
        devices_.SetEnabled(false);
        moved_output_ = true;
    }
    // 2. A file name cleared by a cancelled dialog asks for a file again as well: otherwise the
    // player could never be switched on again.
    if (LMidf->text() == QLatin1String(kNoMidiFile) || MPlayer->FileName.empty()) {
        OpenMidFileClick();
    } else {
        OpenSequencer();
        MPlayer->SetEnabledButtons(ButtonBit(btPlay));
    }
    // 3.
    if (!MPlayer->FileName.empty())
        OpenMidFile->setEnabled(true);
    else
        UseMPlayer->setChecked(false);
}

void PlayPanel::SwitchOff() {
    OpenMidFile->setEnabled(false);
    if (MPlayer->IsOpen())
        MPlayer->Close();
    MIDTimer->stop();
    MPlayer->SetEnabledButtons(0);
    GMIDFile->SetCurValue(0);
    // The output goes back to the card's device only when switching on had taken it from a
    // system device: a user on the manager route stays there.
    devices_.SetEnabled(true);
    if (moved_output_)
        devices_.SelectCardDevice();
    moved_output_ = false;
}

void PlayPanel::OpenMidFileClick() {
    station::CaptureOff(ctx_);
    platform::FileDialogRequest request;
    request.title = kOpenTitle;
    request.filter = kMidiFilter;
    request.file_name.clear();
    const std::string midi_path =
        ctx_.MeridolaIni
            ? ctx_.MeridolaIni->ReadString(station::keys::kGeneral, station::keys::kMidiPath, "")
            : "";
    if (!midi_path.empty())
        request.initial_dir = MidiDialogFolder(midi_path);

    if (const std::optional<std::string> chosen = platform::User().OpenFileDialog(request)) {
        if (MPlayer->IsOpen())
            MPlayer->Close();
        MPlayer->FileName = *chosen;
        const auto slash = chosen->rfind('/');
        const std::string name = slash == std::string::npos ? *chosen : chosen->substr(slash + 1);
        LMidf->setText(QString::fromLocal8Bit(name.data(), static_cast<qsizetype>(name.size())));
        MPlayer->SetEnabledButtons(ButtonBit(btPlay));
        if (ctx_.MeridolaIni)
            ctx_.MeridolaIni->WriteString(station::keys::kGeneral, station::keys::kMidiPath,
                                          MidiFolderPart(*chosen));
        OpenSequencer();
    } else {
        MPlayer->FileName.clear();
    }
    station::RestoreCapture(ctx_);
}

void PlayPanel::MPlayerPostClick(platform::TMPBtnType button) {
    switch (button) {
    case btPlay:
        MPlayer->SetEnabledButtons(ButtonBit(btPause) | ButtonBit(btStop));
        MIDTimer->start();
        GMIDFile->SetMaxValue(100);
        GMIDFile->SetCurValue(0);
        break;
    case btStop:
        MPlayer->SetEnabledButtons(ButtonBit(btPlay));
        MIDTimer->stop();
        GMIDFile->SetCurValue(0);
        if (!MPlayer->Rewind())
            ShowPlayerError();
        break;
    case btPause:
        break; // Pause and Stop stay enabled; a second Pause plays on
    }
}

void PlayPanel::MIDTimerTimer() {
    const std::uint32_t position = MPlayer->Position();
    const std::uint32_t length = MPlayer->Length();
    GMIDFile->SetCurValue(MidiGaugeValue(position, length));
}

void PlayPanel::GMIDFileStartDrag() {
    // The ticks must not move the gauge under the mouse.
    MIDTimer->stop();
}

void PlayPanel::GMIDFileEndDrag() {
    const std::uint32_t length = MPlayer->Length();
    if (MPlayer->Error() != platform::MCIERR_NOERROR) {
        ShowPlayerError(); // "No MCI device open": the timer stays stopped
        return;
    }
    if (!MPlayer->Seek(MidiDropPosition(length, GMIDFile->CurValue()))) {
        ShowPlayerError();
        return;
    }
    // A seek stops the sequencer, so there is nothing to resume: it plays.
    if (!MPlayer->Resume() && !MPlayer->Play()) {
        ShowPlayerError();
        return;
    }
    // Playing now, whatever the state before: the buttons say so, as after Play.
    MPlayer->SetEnabledButtons(ButtonBit(btPause) | ButtonBit(btStop));
    MIDTimer->start();
}

} // namespace player
