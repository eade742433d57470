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

namespace view {

class CardPanel;
class ChannelStrip;
class KeyboardView;

inline constexpr int kFrameMs = 33;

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
    void keyPressEvent(QKeyEvent*) override;
    void keyReleaseEvent(QKeyEvent*) override;

private:
    void Play(bool ok);
    void Record(const QString& file);
    void Stop();

    CardReader reader_;
    KeyboardOut out_;
    QTimer timer_;
    int chosen_ = 0;
    bool sustain_ = false;
    std::array<QString, kChannels> names_;
    std::uint64_t names_version_ = ~0ull;
    std::array<std::bitset<128>, kChannels> held_{};
};

// A file to record into when none is given: in the home folder, named by the time.
QString DefaultRecordingFile();

} // namespace view
