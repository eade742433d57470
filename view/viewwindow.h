#pragma once
// The card view's window: the sixteen channel strips, the keyboard under them, the card's
// panel beside them. A timer refreshes the snapshot 30 times a second and hands each widget
// its part; the widgets repaint only what changed.
#include "view/cardreader.h"
#include "view/keyboardout.h"

#include <QMainWindow>
#include <QTimer>
#include <array>
#include <memory>

class QLabel;
class QScrollArea;

namespace view {

class CardPanel;
class ChannelStrip;
class KeyboardView;

inline constexpr int kFrameMs = 33;
// The keys the keyboard opens on (C2 to C7), centred in its scroll area.
inline constexpr int kFirstKeyInSight = 36;
inline constexpr int kLastKeyInSight = 96;

class ViewWindow : public QMainWindow {
    Q_OBJECT
public:
    // `device`: the MIDI output device the keyboard plays (empty: the card's synth).
    explicit ViewWindow(std::string device = {}, QWidget* parent = nullptr);
    ~ViewWindow() override;

    // One frame: the snapshot followed and shown (the timer calls it).
    void Tick();
    void Choose(int channel);
    int chosen() const { return chosen_; }

    const CardReader& reader() const { return reader_; }
    std::array<ChannelStrip*, kChannels> Strips{};
    KeyboardView* Keyboard = nullptr;
    CardPanel* Panel = nullptr;
    QLabel* ChannelLabel = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent*) override;
    void keyReleaseEvent(QKeyEvent*) override;

private:
    void Play(bool ok);
    void Record(const QString& file);
    void Stop();
    void CentreKeyboard();

    CardReader reader_;
    KeyboardOut out_;
    QTimer timer_;
    int chosen_ = 0;
    bool sustain_ = false;
    std::array<QString, kChannels> names_;
    std::uint64_t names_version_ = ~0ull;
    std::array<std::bitset<128>, kChannels> held_{};
    std::uint64_t channels_version_ = ~0ull;
    QScrollArea* keyboard_scroll_ = nullptr;
    bool keyboard_scrolled_ = false; // by the user: left where they put it
};

// A file to record into when none is given: in the home folder, named by the time.
QString DefaultRecordingFile();

} // namespace view
