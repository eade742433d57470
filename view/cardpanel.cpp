/*
 * Shows a CardSnapshot as text lines and a level meter, in four boxes stacked in a column. Show is
 * the way in: it passes each snapshot to ShowLevel, which redraws the meter at once but holds its
 * text to a slower pace, and calls ShowSlow only when slow_version has moved. The free functions
 * turn parts of the snapshot into strings and touch no widget. In the other direction the panel
 * only emits signals for Record and Stop; its buttons follow the recorder state that a later
 * snapshot reports.
 */
#include "view/cardpanel.h"

#include "access/emu8000.h"
#include "card/romnames.h"
#include "programs/awe32engine/effectmap.h"
#include "view/levelmeter.h"
#include "view/palette.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

namespace view {

namespace {

// 512 words of 16 bits make 1024 bytes, so 1024 words read "2 K". The division drops the
// remainder: 1023 words read "1 K".
QString K(std::uint64_t words) {
    return QLocale::c().toString(static_cast<qulonglong>(words / 512)) + QStringLiteral(" K");
}

// Levels at or below the silence floor read "-inf" instead of the floor's own number; others get
// one decimal, so -6.02 becomes "-6.0".
QString Db(double db) {
    return db <= card::kSilenceDbfs ? QStringLiteral("-inf") : QString::number(db, 'f', 1);
}

// number() writes a minus sign but no plus, so the plus is added for gains above zero: 12 gives
// "+12 dB", 0 gives "0 dB".
QString SignedDb(double db) {
    return (db > 0 ? QStringLiteral("+") : QString()) + QString::number(db, 'f', 0) +
           QStringLiteral(" dB");
}

// `selectable`: a selectable label keeps a text document, laid out anew at every new text; the
// lines that change a few times a second are not.
QLabel* Value(QWidget* parent, const char* name, bool wrap = false, bool selectable = true) {
    // The parent owns the label, so nobody deletes it by hand. The object name makes it possible
    // to find the label with findChild or a style sheet.
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setWordWrap(wrap);
    // Plain text keeps Qt from guessing: file names, reasons and bank descriptions that happen to
    // look like markup are shown as they are.
    label->setTextFormat(Qt::PlainText);
    if (selectable)
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

// States other than the three tested here, an empty one included, read as stopped.
QString EngineLine(const card::EngineStatus& engine) {
    if (engine.state == "running")
        return QStringLiteral("playing through %1").arg(QString::fromStdString(engine.output));
    if (engine.state == "silent")
        return QStringLiteral("silent");
    if (engine.state == "starting")
        return QStringLiteral("starting");
    return QStringLiteral("stopped (it starts with the first note)");
}

QString MemoryLine(const card::SoundMemoryInfo& memory) {
    // The numbers are unsigned, so a free count above the total would wrap to a huge value; it
    // gives 0 used instead. Each figure is rounded down by itself: 1024 words with 700 free read
    // "0 K used, 1 K free of 2 K".
    const std::uint64_t used =
        memory.total_words >= memory.free_words ? memory.total_words - memory.free_words : 0;
    return QStringLiteral("%1 used, %2 free of %3")
        .arg(K(used), K(memory.free_words), K(memory.total_words));
}

QString LevelLine(const card::OutputLevel& level) {
    return QStringLiteral("peak %1 dBFS   RMS %2 dBFS   clipped %3")
        .arg(Db(level.peak_dbfs), Db(level.rms_dbfs))
        .arg(static_cast<qulonglong>(level.clips));
}

// eq_bass and eq_treble are positions of the control, not decibels; EqualizerGainDb turns each
// into its gain before the sign is added.
QString EqualizerLine(const EffectsState& effects) {
    return QStringLiteral("bass %1, treble %2")
        .arg(SignedDb(engine::EqualizerGainDb(effects.eq_bass)),
             SignedDb(engine::EqualizerGainDb(effects.eq_treble)));
}

QString BridgeLine(bool running, const platform::MidiBridgeStatus& bridge) {
    if (!running)
        return QStringLiteral("not running");
    // The total is the sum of the three causes listed after it: 1 cut off, 2 flood and 3 refused
    // read "dropped 6". Messages lost for another reason would have to be added both here and in
    // the text.
    const std::uint64_t dropped =
        bridge.dropped_incomplete + bridge.dropped_flood + bridge.dropped_undelivered;
    return QStringLiteral("received %1, dropped %2 (%3 cut off, %4 flood, %5 refused)")
        .arg(static_cast<qulonglong>(bridge.received))
        .arg(static_cast<qulonglong>(dropped))
        .arg(static_cast<qulonglong>(bridge.dropped_incomplete))
        .arg(static_cast<qulonglong>(bridge.dropped_flood))
        .arg(static_cast<qulonglong>(bridge.dropped_undelivered));
}

QString RecorderLine(const card::RecorderStatus& recorder) {
    // The path goes in last. A later arg() would replace a "%1" or "%2" that is part of the file
    // name.
    if (recorder.state == "recording")
        return QStringLiteral("recording %1 messages into %2")
            .arg(static_cast<qulonglong>(recorder.events))
            .arg(QString::fromStdString(recorder.path));
    if (recorder.state == "writing")
        return QStringLiteral("writing %1").arg(QString::fromStdString(recorder.path));
    // Outside recording and writing, the result of the last recording stays visible; without one
    // the line says "not recording".
    return recorder.result.empty() ? QStringLiteral("not recording")
                                   : QString::fromStdString(recorder.result);
}

// Builds the boxes and leaves their values empty until the first Show. The layouts and widgets
// belong to the panel through Qt's parent chain, so the member pointers only refer to them.
CardPanel::CardPanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("cardPanel"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);

    auto* engine_box = new QGroupBox(QStringLiteral("Sound engine"), this);
    auto* engine_form = new QFormLayout(engine_box);
    engine_ = Value(engine_box, "engineState");
    reason_ = Value(engine_box, "engineReason", true);
    voices_ = Value(engine_box, "voices", false, false);
    meter_ = new LevelMeter(engine_box);
    level_ = Value(engine_box, "level", false, false);
    engine_form->addRow(QStringLiteral("State:"), engine_);
    // A row without a caption spans both columns, which gives the wrapped reason the full width.
    // ShowSlow hides the label when there is no reason.
    engine_form->addRow(reason_);
    engine_form->addRow(QStringLiteral("Voices:"), voices_);
    engine_form->addRow(QStringLiteral("Output:"), meter_);
    engine_form->addRow(level_);
    column->addWidget(engine_box);

    auto* card_box = new QGroupBox(QStringLiteral("Card"), this);
    auto* card_form = new QFormLayout(card_box);
    memory_ = Value(card_box, "memory");
    banks_ = Value(card_box, "userBanks", true);
    emulation_ = Value(card_box, "emulation");
    reverb_ = Value(card_box, "reverb");
    chorus_ = Value(card_box, "chorus");
    equalizer_ = Value(card_box, "equalizer");
    card_form->addRow(QStringLiteral("Memory:"), memory_);
    card_form->addRow(QStringLiteral("User banks:"), banks_);
    card_form->addRow(QStringLiteral("Emulation:"), emulation_);
    card_form->addRow(QStringLiteral("Reverb:"), reverb_);
    card_form->addRow(QStringLiteral("Chorus:"), chorus_);
    card_form->addRow(QStringLiteral("Equalizer:"), equalizer_);
    column->addWidget(card_box);

    auto* midi_box = new QGroupBox(QStringLiteral("MIDI"), this);
    auto* midi_form = new QFormLayout(midi_box);
    messages_ = Value(midi_box, "messages", true, false);
    bridge_ = Value(midi_box, "bridge", true);
    midi_form->addRow(QStringLiteral("Card:"), messages_);
    midi_form->addRow(QStringLiteral("Bridge:"), bridge_);
    column->addWidget(midi_box);

    auto* record_box = new QGroupBox(QStringLiteral("Recorder"), this);
    auto* record_column = new QVBoxLayout(record_box);
    RecordFile = new QLineEdit(record_box);
    RecordFile->setObjectName(QStringLiteral("RecordFile"));
    RecordFile->setPlaceholderText(QStringLiteral("file to record into (.mid)"));
    auto* buttons = new QHBoxLayout;
    BtnRecord = new QPushButton(QStringLiteral("Record"), record_box);
    BtnRecord->setObjectName(QStringLiteral("BtnRecord"));
    BtnStop = new QPushButton(QStringLiteral("Stop"), record_box);
    BtnStop->setObjectName(QStringLiteral("BtnStop"));
    // Nothing is known of the recorder yet, so Stop starts disabled; ShowSlow sets both buttons
    // from the first snapshot on.
    BtnStop->setEnabled(false);
    // Without a focus policy the buttons work by mouse but never take the keyboard focus, so a
    // click leaves it where it was.
    for (QPushButton* b : {BtnRecord, BtnStop})
        b->setFocusPolicy(Qt::NoFocus);
    buttons->addWidget(BtnRecord);
    buttons->addWidget(BtnStop);
    recorder_ = Value(record_box, "recorderState", true);
    record_column->addWidget(RecordFile);
    record_column->addLayout(buttons);
    record_column->addWidget(recorder_);
    column->addWidget(record_box);
    // The stretch takes the spare height, so the boxes keep their natural size at the top.
    column->addStretch(1);

    // The text is passed on as typed, possibly empty; whoever receives the signal has to check it.
    connect(BtnRecord, &QPushButton::clicked, this,
            [this] { Q_EMIT recordClicked(RecordFile->text()); });
    connect(BtnStop, &QPushButton::clicked, this, [this] { Q_EMIT stopClicked(); });
}

void CardPanel::ShowLevel(const CardSnapshot& s) {
    meter_->Show(s.level.peak_dbfs, s.level.rms_dbfs);
    // A label's new text lays the panel out anew: the numbers change a few times a second.
    if (s.now_ns < next_text_ns_)
        return;
    // A text pass at 1.00 s closes the gate until 1.25 s; frames in between move only the meter.
    // The gate starts at 0, so the first snapshot gets through.
    next_text_ns_ = s.now_ns + kTextIntervalNs;
    // Compared in tenths of a dB, the precision shown: -6.04 and -5.98 both give -60, so the label
    // is not set again for a difference nobody can see.
    const int peak = static_cast<int>(std::lround(s.level.peak_dbfs * 10));
    const int rms = static_cast<int>(std::lround(s.level.rms_dbfs * 10));
    if (peak != peak_ || rms != rms_ || s.level.clips != clips_) {
        peak_ = peak;
        rms_ = rms;
        clips_ = s.level.clips;
        level_->setText(LevelLine(s.level));
    }
    // A polyphony of 0 reads "none" instead of "0 of 0 in use". Both numbers are remembered, since
    // a change in either alters the text.
    if (s.level.voices != voices_shown_ || s.level.polyphony != polyphony_shown_) {
        voices_shown_ = s.level.voices;
        polyphony_shown_ = s.level.polyphony;
        voices_->setText(
            s.level.polyphony
                ? QStringLiteral("%1 of %2 in use").arg(s.level.voices).arg(s.level.polyphony)
                : QStringLiteral("none"));
    }
    if (s.received != received_ || s.engine_dropped != dropped_ || s.view_lost != lost_) {
        received_ = s.received;
        dropped_ = s.engine_dropped;
        lost_ = s.view_lost;
        messages_->setText(QStringLiteral("received %1, engine dropped %2, view lost %3")
                               .arg(static_cast<qulonglong>(received_))
                               .arg(static_cast<qulonglong>(dropped_))
                               .arg(static_cast<qulonglong>(lost_)));
    }
}

// Sets its labels without comparing old and new text; the version test in Show keeps these layouts
// rare.
void CardPanel::ShowSlow(const CardSnapshot& s) {
    engine_->setText(EngineLine(s.engine));
    reason_->setText(QString::fromStdString(s.engine.reason));
    reason_->setVisible(!s.engine.reason.empty());
    memory_->setText(MemoryLine(s.manager.memory));
    QStringList banks;
    // One line for each bank, with the file name standing in when the bank has no description.
    for (const auto& bank : s.manager.banks)
        banks << QStringLiteral("%1: %2").arg(bank.bank).arg(
            QString::fromLatin1(bank.description.empty() ? bank.file : bank.description));
    banks_->setText(banks.isEmpty() ? QStringLiteral("none") : banks.join(QLatin1Char('\n')));
    // The length is passed along with the pointer, so the name need not end in a null character.
    emulation_->setText(QString::fromLatin1(
        card::EmulationName(s.manager.emulation).data(),
        static_cast<qsizetype>(card::EmulationName(s.manager.emulation).size())));
    const auto type = [](const char* name, bool custom) {
        return custom ? QStringLiteral("%1 (changed)").arg(QString::fromLatin1(name))
                      : QString::fromLatin1(name);
    };
    // The type is used as an index without a check, so it must be one the name table covers.
    // "(changed)" marks registers that differ from the built-in type they come closest to.
    reverb_->setText(type(awe::kReverbTypeNames[static_cast<std::size_t>(s.effects.reverb_type)],
                          s.effects.reverb_custom));
    chorus_->setText(type(awe::kChorusTypeNames[static_cast<std::size_t>(s.effects.chorus_type)],
                          s.effects.chorus_custom));
    equalizer_->setText(EqualizerLine(s.effects));
    bridge_->setText(BridgeLine(s.bridge_running, s.bridge));
    recorder_->setText(RecorderLine(s.recorder));
    // Writing counts as busy too: Record and the file name stay locked until the recorder is back
    // at "idle".
    const bool recording = s.recorder.state != "idle";
    BtnRecord->setEnabled(!recording);
    BtnStop->setEnabled(recording);
    RecordFile->setEnabled(!recording);
}

void CardPanel::Show(const CardSnapshot& s) {
    ShowLevel(s);
    // slow_version_ starts at the largest value while a snapshot counts up from 0, so the first
    // call fills the slow labels even if nothing has changed yet.
    if (s.slow_version != slow_version_) {
        slow_version_ = s.slow_version;
        ShowSlow(s);
    }
}

} // namespace view
