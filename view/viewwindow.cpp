/*
 * A timer drives the display: each tick refreshes the snapshot, compares its version numbers with
 * those last shown, and passes channel state to the strips and keyboard only when one differs,
 * while the panel gets every snapshot. Input goes the other way: mouse keys and the space bar
 * become notes and pedal changes on the chosen channel through out_, with Play reporting failed
 * sends. Both directions share chosen_, so changing channel has to lift a held pedal first.
 */
#include "view/viewwindow.h"
#include "card/monotonicclock.h"

#include "programs/midirecorder/recordercontrol.h"
#include "view/cardpanel.h"
#include "view/channelstrip.h"
#include "view/keyboardview.h"
#include "view/palette.h"

#include <QDateTime>
#include <QDir>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QVBoxLayout>

namespace view {

// The name has a resolution of one second, so two calls within the same second give the same file.
QString DefaultRecordingFile() {
    return QDir::home().filePath(
        QStringLiteral("awe32-%1.mid")
            .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"))));
}

ViewWindow::ViewWindow(std::string device, QWidget* parent)
    : QMainWindow(parent), out_(std::move(device)) {
    setObjectName(QStringLiteral("ViewWindow"));
    setWindowTitle(QStringLiteral("AWE32 card view"));
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, kBackground);
    palette.setColor(QPalette::WindowText, kText);
    palette.setColor(QPalette::Base, kPanel);
    palette.setColor(QPalette::Text, kText);
    palette.setColor(QPalette::Button, kPanelLit);
    palette.setColor(QPalette::ButtonText, kText);
    setPalette(palette);

    auto* central = new QWidget(this);
    auto* row = new QHBoxLayout(central);
    auto* left = new QVBoxLayout;
    left->setSpacing(2);
    left->addWidget(new StripHeader(central));
    for (int ch = 0; ch < kChannels; ++ch) {
        auto* strip = new ChannelStrip(ch, central);
        // The central widget owns the strips; Strips holds plain pointers, indexed by channel from
        // 0.
        Strips[static_cast<std::size_t>(ch)] = strip;
        left->addWidget(strip);
        connect(strip, &ChannelStrip::chosen, this, &ViewWindow::Choose);
    }
    ChannelLabel = new QLabel(central);
    ChannelLabel->setObjectName(QStringLiteral("ChannelLabel"));
    left->addSpacing(6);
    left->addWidget(ChannelLabel);
    Keyboard = new KeyboardView;
    auto* scroll = new QScrollArea(central);
    scroll->setObjectName(QStringLiteral("keyboardScroll"));
    // setWidget takes ownership of the keyboard, which is made without a parent. With resizing
    // off, its size has to be set by hand below.
    scroll->setWidget(Keyboard);
    scroll->setWidgetResizable(false);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Keyboard->resize(Keyboard->sizeHint());
    scroll->setFixedHeight(Keyboard->height() + scroll->horizontalScrollBar()->sizeHint().height());
    // The middle of the keyboard in sight whenever the scroll area takes a width (the first
    // one only comes with the window's first layout), until the user scrolls it.
    keyboard_scroll_ = scroll;
    scroll->viewport()->installEventFilter(this);
    // actionTriggered comes from the user working the bar and not from setValue, so CentreKeyboard
    // does not set the flag that stops it.
    connect(scroll->horizontalScrollBar(), &QScrollBar::actionTriggered, this,
            [this] { keyboard_scrolled_ = true; });
    left->addWidget(scroll);
    row->addLayout(left, 1);
    Panel = new CardPanel(central);
    Panel->setMinimumWidth(Panel->fontMetrics().horizontalAdvance(QLatin1Char('M')) * 30);
    Panel->RecordFile->setText(DefaultRecordingFile());
    row->addWidget(Panel);
    setCentralWidget(central);
    statusBar()->setSizeGripEnabled(true);
    setFocusPolicy(Qt::StrongFocus);

    connect(Keyboard, &KeyboardView::noteOn, this,
            [this](int key, int velocity) { Play(out_.NoteOn(chosen_, key, velocity)); });
    connect(Keyboard, &KeyboardView::noteOff, this,
            [this](int key) { Play(out_.NoteOff(chosen_, key)); });
    connect(Panel, &CardPanel::recordClicked, this, &ViewWindow::Record);
    connect(Panel, &CardPanel::stopClicked, this, &ViewWindow::Stop);
    connect(&timer_, &QTimer::timeout, this, &ViewWindow::Tick);

    if (!reader_.error().empty())
        statusBar()->showMessage(QStringLiteral("The card cannot be read: %1")
                                     .arg(QString::fromStdString(reader_.error())));
    // Choose fills the label and marks the first strip; the direct Tick shows the card at once
    // instead of one timer interval later.
    Choose(0);
    Tick();
    timer_.start(kFrameMs);
}

// A pedal left down could go on holding notes after the window is gone. out_ is still alive here,
// since members are destroyed after this body.
ViewWindow::~ViewWindow() {
    if (sustain_)
        out_.Sustain(chosen_, false);
}

void ViewWindow::Choose(int channel) {
    if (channel < 0 || channel >= kChannels)
        return;
    // The pedal is lifted while chosen_ still names the old channel; later, the message would go
    // to the new one and leave the old one sustained. Choosing the same channel again leaves the
    // pedal down.
    if (sustain_ && channel != chosen_) {
        out_.Sustain(chosen_, false);
        sustain_ = false;
    }
    chosen_ = channel;
    for (ChannelStrip* strip : Strips)
        strip->SetChosen(strip->channel() == channel);
    ChannelLabel->setText(
        QStringLiteral("Keyboard: channel %1 (click a strip to choose; space bar: sustain pedal)")
            .arg(channel + 1));
    Keyboard->Show(held_, chosen_);
}

bool ViewWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize && keyboard_scroll_ &&
        watched == keyboard_scroll_->viewport() && !keyboard_scrolled_)
        CentreKeyboard();
    return QMainWindow::eventFilter(watched, event);
}

void ViewWindow::CentreKeyboard() {
    // The scroll bar's range is set by the scroll area's own handling of this resize: after it.
    QTimer::singleShot(0, this, [this] {
        const int mid = (Keyboard->KeyRect(kFirstKeyInSight).left() +
                         Keyboard->KeyRect(kLastKeyInSight).right()) /
                        2;
        // With mid at 600 and a viewport 800 wide the bar goes to 200; a result outside the bar's
        // range is held at its nearest end.
        keyboard_scroll_->horizontalScrollBar()->setValue(
            mid - keyboard_scroll_->viewport()->width() / 2);
    });
}

void ViewWindow::Tick() {
    const CardSnapshot& s = reader_.Refresh(card::MonotonicNowNs());
    const bool renamed = s.slow_version != names_version_;
    // A new name has to reach the strips even when no channel moved, so this flag also forces the
    // update below.
    if (renamed) {
        names_version_ = s.slow_version;
        for (int ch = 0; ch < kChannels; ++ch)
            names_[static_cast<std::size_t>(ch)] =
                QString::fromStdString(s.names[static_cast<std::size_t>(ch)]);
    }
    // A frame where no channel moved leaves the strips and the keys alone.
    if (s.channels_version != channels_version_ || renamed) {
        channels_version_ = s.channels_version;
        for (int ch = 0; ch < kChannels; ++ch) {
            const auto i = static_cast<std::size_t>(ch);
            Strips[i]->Show(s.channels[i], s.lit[i], names_[i]);
            // Keys in either set are lit, so one in sustained stays lit after it leaves held.
            held_[i] = s.channels[i].held | s.channels[i].sustained;
        }
        Keyboard->Show(held_, chosen_);
    }
    Panel->Show(s);
}

void ViewWindow::Play(bool ok) {
    if (!ok)
        statusBar()->showMessage(QString::fromStdString(out_.error()), 5000);
}

void ViewWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space) {
        // Auto-repeat while the bar is held is swallowed, so one press sends one pedal-down.
        if (!event->isAutoRepeat() && !sustain_) {
            sustain_ = true;
            Play(out_.Sustain(chosen_, true));
        }
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void ViewWindow::keyReleaseEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space) {
        // Choose may have lifted the pedal already; sustain_ is then false and this release sends
        // nothing.
        if (!event->isAutoRepeat() && sustain_) {
            sustain_ = false;
            Play(out_.Sustain(chosen_, false));
        }
        return;
    }
    QMainWindow::keyReleaseEvent(event);
}

void ViewWindow::Record(const QString& file) {
    std::string reason;
    if (!recorder::StartRecording(file.toStdString(), &reason))
        statusBar()->showMessage(
            QStringLiteral("Not recording: %1").arg(QString::fromStdString(reason)), 10000);
    // Done on failure too; without the direct Tick the panel would wait for the next timer frame.
    reader_.RefreshSlowNow();
    Tick();
}

void ViewWindow::Stop() {
    std::string result;
    recorder::StopRecording(&result);
    statusBar()->showMessage(QString::fromStdString(result), 10000);
    reader_.RefreshSlowNow();
    Tick();
    // The fresh name keeps the next recording from reusing this file by default; it also replaces
    // a name the user typed.
    Panel->RecordFile->setText(DefaultRecordingFile());
}

} // namespace view
