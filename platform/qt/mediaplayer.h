#pragma once
// TMediaPlayer, the media player control for the MCI sequencer: a row of Play, Pause and Stop
// buttons over one sequencer, and the operations a program runs on it. Each operation keeps
// the MCI error code of its result (Error, ErrorMessage) and answers whether it succeeded; the
// control shows no box of its own. The program decides which buttons are enabled.
#include "platform/windows/mcisequencer.h"

#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QToolButton;

namespace platform {

enum TMPBtnType { btPlay, btPause, btStop };
inline constexpr int kMediaButtonCount = 3;
// A set of buttons: bit (1 << button).
using TButtonSet = unsigned;
inline constexpr TButtonSet ButtonBit(TMPBtnType button) {
    return 1u << button;
}

enum class TMPTimeFormats { tfMilliseconds };

class TMediaPlayer : public QWidget {
    Q_OBJECT
public:
    // Plays on its own thread by the system's clock.
    explicit TMediaPlayer(QWidget* parent = nullptr);
    // Plays by `clock`, without a thread: the owner calls Sequencer().Service().
    TMediaPlayer(MciSequencer::Clock clock, QWidget* parent);
    ~TMediaPlayer() override;

    std::string FileName; // the full path

    bool Open(); // on FileName
    bool Close();
    bool IsOpen() const;
    bool SetTimeFormat(TMPTimeFormats format);
    std::uint32_t Length();   // milliseconds; 0 with the error kept
    std::uint32_t Position(); // milliseconds; 0 with the error kept
    bool Seek(std::uint32_t ms);
    bool Play();
    bool Pause();
    bool Stop();
    bool Resume();
    bool Rewind(); // to the start; done when it returns

    MCIERROR Error() const { return error_; }
    std::string ErrorMessage() const;

    TButtonSet EnabledButtons() const { return enabled_; }
    void SetEnabledButtons(TButtonSet buttons);
    QToolButton* Button(TMPBtnType button) const { return buttons_[button]; }
    MciSequencer& Sequencer() { return *sequencer_; }

    // After a button's own action succeeded.
    std::function<void(TMPBtnType button)> OnPostClick;
    // A button's own action failed; Error tells why.
    std::function<void(TMPBtnType button)> OnButtonError;

private:
    void Build();
    void Click(TMPBtnType button);
    bool Keep(MCIERROR error);

    std::unique_ptr<MciSequencer> sequencer_;
    std::array<QToolButton*, kMediaButtonCount> buttons_{};
    TButtonSet enabled_ = 0;
    MCIERROR error_ = MCIERR_NOERROR;
};

} // namespace platform
