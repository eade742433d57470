#pragma once
// The PC-keyboard piano: which key plays which semitone of which manual, the decision the key
// hook takes for one key message, and the application event filter that turns Qt's key events
// into the Windows key messages the hook decides on.
#include "platform/qt/keytranslation.h"
#include "platform/windows/virtualkeys.h"

#include <QObject>
#include <QTimer>

#include <array>
#include <bitset>
#include <cstdint>
#include <optional>

class QKeyEvent;

namespace station {
struct AppContext;
}

namespace keyboard {

// One row of the key map: the semitone above the manual's C and the key of each manual that
// plays it (0: none).
struct KeyMapRow {
    std::int8_t semitone;
    std::uint8_t upper_key;
    std::uint8_t lower_key;
};

inline constexpr std::array<KeyMapRow, 23> kKeyMapRows{{
    {-3, platform::VK_OEM_3, 0},
    {-1, '1', 'A'},
    {0, 'Q', 'Z'},
    {1, '2', 'S'},
    {2, 'W', 'X'},
    {3, '3', 'D'},
    {4, 'E', 'C'},
    {5, 'R', 'V'},
    {6, '5', 'G'},
    {7, 'T', 'B'},
    {8, '6', 'H'},
    {9, 'Y', 'N'},
    {10, '7', 'J'},
    {11, 'U', 'M'},
    {12, 'I', platform::VK_OEM_COMMA},
    {13, '9', 'L'},
    {14, 'O', platform::VK_OEM_PERIOD},
    {15, '0', platform::VK_OEM_1},
    {16, 'P', platform::VK_OEM_2},
    {17, platform::VK_OEM_4, 0},
    {18, platform::VK_OEM_PLUS, 0},
    {19, platform::VK_OEM_6, 0},
    {20, platform::VK_OEM_5, 0},
}};

// The captured keys. "4", "8", "-", "F", "K" and "'" lie where a piano has no black key: they
// are captured but play nothing.
inline constexpr std::array<std::uint8_t, 26> kUpperKeySet{'0',
                                                           '1',
                                                           '2',
                                                           '3',
                                                           '4',
                                                           '5',
                                                           '6',
                                                           '7',
                                                           '8',
                                                           '9',
                                                           'E',
                                                           'I',
                                                           'O',
                                                           'P',
                                                           'Q',
                                                           'R',
                                                           'T',
                                                           'U',
                                                           'W',
                                                           'Y',
                                                           platform::VK_OEM_PLUS,
                                                           platform::VK_OEM_MINUS,
                                                           platform::VK_OEM_3,
                                                           platform::VK_OEM_4,
                                                           platform::VK_OEM_5,
                                                           platform::VK_OEM_6};
inline constexpr std::array<std::uint8_t, 21> kLowerKeySet{'A',
                                                           'B',
                                                           'C',
                                                           'D',
                                                           'F',
                                                           'G',
                                                           'H',
                                                           'J',
                                                           'K',
                                                           'L',
                                                           'M',
                                                           'N',
                                                           'S',
                                                           'V',
                                                           'X',
                                                           'Z',
                                                           platform::VK_OEM_1,
                                                           platform::VK_OEM_COMMA,
                                                           platform::VK_OEM_PERIOD,
                                                           platform::VK_OEM_2,
                                                           platform::VK_OEM_7};

inline constexpr int kNoSemitone = -128;

// The semitone a key plays, kNoSemitone for none.
int SemitoneOfKey(std::uint8_t key);
bool InUpperKeySet(std::uint8_t key);
bool InLowerKeySet(std::uint8_t key);

enum class NoteAction { None, On, Off };

struct HookDecision {
    bool handled = false; // keep the message from the controls
    NoteAction action = NoteAction::None;
    int manual = 0; // kUpperManual or kLowerManual
    int semitone = 0;
};

// What the hook does with one message while capture is on.
HookDecision AppMessageDecision(std::uint16_t message, std::uint16_t key_code,
                                std::uint32_t key_data, bool shift_held, bool ctrl_held);

// The note a manual plays for a semitone, or -1 when it falls outside 0..127 (nothing is sent).
int NoteOfSemitone(int octave, int semitone);

// The note a key message started or ended.
struct SentNote {
    NoteAction action = NoteAction::None;
    std::uint16_t channel = 0;
    std::uint16_t note = 0;
    std::uint16_t velocity = 0;
};

// The key hook: with capture on, sends the note of a captured key on its manual's channel and
// returns true when the message must not reach the controls. `sent`, when given, tells what
// went out.
bool AppMessage(station::AppContext& ctx, std::uint16_t message, std::uint16_t key_code,
                std::uint32_t key_data, bool shift_held, bool ctrl_held, SentNote* sent = nullptr);

// The application event filter that runs the hook. It acts on a key event at its first
// receiver, the top-level window, so that it sees each key once, before any control. It keeps
// the notes its keys hold, and ends them when the window loses the keyboard or capture goes
// off: a key released elsewhere would hold its note for ever.
class KeyHook : public QObject {
    Q_OBJECT
public:
    // On the xcb platform: asks the X server for detectable auto-repeat, and waits for X11's
    // repeat presses only where the server refuses.
    explicit KeyHook(station::AppContext& ctx, QObject* parent = nullptr);
    KeyHook(station::AppContext& ctx, bool wait_for_repeat_press, QObject* parent = nullptr);
    ~KeyHook() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // Sends the note-off of a key-up that is still waiting to be told from an auto-repeat.
    void FlushPendingRelease();
    // Sends the note-off of every note a key still holds.
    void ReleaseHeldKeys();
    // Whether a key-up waits for a repeat press before its note-off goes out.
    bool WaitsForRepeatPress() const { return wait_for_repeat_press_; }

private:
    // X11 reports an auto-repeat as a release and a press with one time stamp. Qt tells them
    // apart only when the press is already queued; on a busy machine it may not be yet, so a
    // key-up that would play waits a moment for its press before its note-off goes out.
    struct PendingRelease {
        quint32 scan_code = 0;
        quint64 timestamp = 0;
        std::uint8_t key = 0;
        SentNote note;
        std::optional<SentNote> held;
    };
    static constexpr int kRepeatPressWaitMs = 20;

    bool Dispatch(const platform::KeyMessage& msg, bool shift, bool ctrl);

    station::AppContext& ctx_;
    bool use_scan_code_;
    bool wait_for_repeat_press_;
    std::optional<PendingRelease> pending_;
    QTimer release_timer_;
    // The keys down as this hook saw them (detectable auto-repeat marks no repeat press), and
    // the note each key holds.
    std::bitset<256> down_;
    std::array<std::optional<SentNote>, 256> sounding_{};
};

} // namespace keyboard
