/*
 * Puts three buttons and a set of operations over one MCI sequencer. The operations pass their
 * result through Keep, which stores the error code and turns it into success or failure. A button
 * press goes through Click, which runs the matching operation and then one of two callbacks;
 * calling Play, Pause or Stop directly runs neither.
 */
#include "platform/qt/mediaplayer.h"

#include <QHBoxLayout>
#include <QStyle>
#include <QToolButton>

namespace platform {

TMediaPlayer::TMediaPlayer(QWidget* parent)
    : QWidget(parent), sequencer_(std::make_unique<MciSequencer>()) {
    Build();
}

TMediaPlayer::TMediaPlayer(MciSequencer::Clock clock, QWidget* parent)
    : QWidget(parent), sequencer_(std::make_unique<MciSequencer>(std::move(clock))) {
    Build();
}

TMediaPlayer::~TMediaPlayer() = default;

// Both constructors share this. The buttons belong to the widget as its children, so buttons_
// holds plain pointers that are not deleted here.
void TMediaPlayer::Build() {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // Icons and names are in the order of TMPBtnType, as the loop index is cast to that type; a
    // new button needs its entry at the same place in each.
    const QStyle::StandardPixmap icons[kMediaButtonCount] = {
        QStyle::SP_MediaPlay, QStyle::SP_MediaPause, QStyle::SP_MediaStop};
    const char* names[kMediaButtonCount] = {"Play", "Pause", "Stop"};
    for (int i = 0; i < kMediaButtonCount; ++i) {
        auto* button = new QToolButton(this);
        button->setIcon(style()->standardIcon(icons[i]));
        button->setAccessibleName(QString::fromLatin1(names[i]));
        // Like the other button rows of the window: no focus, so keys keep playing.
        button->setFocusPolicy(Qt::NoFocus);
        // Matches enabled_, which starts at 0; nothing can be pressed until SetEnabledButtons is
        // called.
        button->setEnabled(false);
        const auto type = static_cast<TMPBtnType>(i);
        QObject::connect(button, &QToolButton::clicked, this, [this, type] { Click(type); });
        row->addWidget(button);
        buttons_[i] = button;
    }
}

// Success overwrites the stored code too, so an error has to be read before the next operation: a
// Position call after a failed Play replaces Play's error.
bool TMediaPlayer::Keep(MCIERROR error) {
    error_ = error;
    return error == MCIERR_NOERROR;
}

bool TMediaPlayer::Open() {
    return Keep(sequencer_->Open(FileName));
}

bool TMediaPlayer::Close() {
    return Keep(sequencer_->Close());
}

bool TMediaPlayer::IsOpen() const {
    return sequencer_->IsOpen();
}

// The format argument is not looked at, since milliseconds is the one value its type has.
bool TMediaPlayer::SetTimeFormat(TMPTimeFormats) {
    return Keep(sequencer_->SetTimeFormat(MCI_FORMAT_MILLISECONDS));
}

// A length of 0 may also be a failure; Error tells the two apart.
std::uint32_t TMediaPlayer::Length() {
    std::uint32_t ms = 0;
    Keep(sequencer_->Length(ms));
    return ms;
}

std::uint32_t TMediaPlayer::Position() {
    std::uint32_t ms = 0;
    Keep(sequencer_->Position(ms));
    return ms;
}

bool TMediaPlayer::Seek(std::uint32_t ms) {
    return Keep(sequencer_->Seek(ms));
}

bool TMediaPlayer::Play() {
    return Keep(sequencer_->Play());
}

bool TMediaPlayer::Pause() {
    return Keep(sequencer_->Pause());
}

bool TMediaPlayer::Stop() {
    return Keep(sequencer_->Stop());
}

bool TMediaPlayer::Resume() {
    return Keep(sequencer_->Resume());
}

bool TMediaPlayer::Rewind() {
    // The sequencer seeks at once: it is at the start when the call returns.
    return Keep(sequencer_->Seek(0));
}

std::string TMediaPlayer::ErrorMessage() const {
    return sequencer_->ErrorText(error_);
}

// Bit i stands for button i: 5 (binary 101) enables Play and Stop and disables Pause. Bits above
// the third are stored but match no button.
void TMediaPlayer::SetEnabledButtons(TButtonSet buttons) {
    enabled_ = buttons;
    for (int i = 0; i < kMediaButtonCount; ++i)
        buttons_[i]->setEnabled((buttons & (1u << i)) != 0);
}

// The callbacks run after the operation, so the failure callback can still read the error it left.
// Exactly one is chosen, and an unset one is skipped.
void TMediaPlayer::Click(TMPBtnType button) {
    bool done = false;
    switch (button) {
    case btPlay:
        done = Play();
        break;
    case btPause:
        // A second press while paused plays on.
        done = sequencer_->Mode() == McMode::Paused ? Resume() : Pause();
        break;
    case btStop:
        done = Stop();
        break;
    }
    if (!done) {
        if (OnButtonError)
            OnButtonError(button);
        return;
    }
    if (OnPostClick)
        OnPostClick(button);
}

} // namespace platform
