#pragma once
// The PC-keyboard piano: which key plays which semitone of which manual, the decision the key
// hook takes for one key message, and the application event filter that turns Qt's key events
// into the Windows key messages the hook decides on.
#include <QObject>
#include <QTimer>

#include <array>
#include <cstdint>
#include <optional>

class QKeyEvent;

namespace app {

struct AppContext;

// Windows key messages and the bits of their key data the hook reads.
inline constexpr std::uint16_t WM_KEYDOWN = 0x0100;
inline constexpr std::uint16_t WM_KEYUP = 0x0101;
inline constexpr std::uint16_t WM_SYSKEYDOWN = 0x0104;
inline constexpr std::uint16_t WM_SYSKEYUP = 0x0105;
inline constexpr std::uint32_t kKeyDataAlt = 1u << 29;
inline constexpr std::uint32_t kKeyDataPreviousDown = 1u << 30; // set on an auto-repeat
inline constexpr std::uint32_t kKeyDataTransitionUp = 1u << 31;

// Virtual-key codes of the US layout's punctuation keys.
inline constexpr std::uint8_t VK_OEM_1 = 186;      // ;
inline constexpr std::uint8_t VK_OEM_PLUS = 187;   // =
inline constexpr std::uint8_t VK_OEM_COMMA = 188;  // ,
inline constexpr std::uint8_t VK_OEM_MINUS = 189;  // -
inline constexpr std::uint8_t VK_OEM_PERIOD = 190; // .
inline constexpr std::uint8_t VK_OEM_2 = 191;      // /
inline constexpr std::uint8_t VK_OEM_3 = 192;      // `
inline constexpr std::uint8_t VK_OEM_4 = 219;      // [
inline constexpr std::uint8_t VK_OEM_5 = 220;      // backslash
inline constexpr std::uint8_t VK_OEM_6 = 221;      // ]
inline constexpr std::uint8_t VK_OEM_7 = 222;      // '

// One row of the key map: the semitone above the manual's C and the key of each manual that
// plays it (0: none).
struct KeyMapRow {
    std::int8_t semitone;
    std::uint8_t upper_key;
    std::uint8_t lower_key;
};

inline constexpr std::array<KeyMapRow, 23> kKeyMapRows{{
    {-3, VK_OEM_3, 0},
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
    {12, 'I', VK_OEM_COMMA},
    {13, '9', 'L'},
    {14, 'O', VK_OEM_PERIOD},
    {15, '0', VK_OEM_1},
    {16, 'P', VK_OEM_2},
    {17, VK_OEM_4, 0},
    {18, VK_OEM_PLUS, 0},
    {19, VK_OEM_6, 0},
    {20, VK_OEM_5, 0},
}};

// The captured keys. "4", "8", "-", "F", "K" and "'" lie where a piano has no black key: they
// are captured but play nothing.
inline constexpr std::array<std::uint8_t, 26> kUpperKeySet{
    '0', '1', '2',         '3',          '4',      '5',      '6',      '7',     '8',
    '9', 'E', 'I',         'O',          'P',      'Q',      'R',      'T',     'U',
    'W', 'Y', VK_OEM_PLUS, VK_OEM_MINUS, VK_OEM_3, VK_OEM_4, VK_OEM_5, VK_OEM_6};
inline constexpr std::array<std::uint8_t, 21> kLowerKeySet{
    'A', 'B', 'C', 'D', 'F', 'G',      'H',          'J',           'K',      'L',     'M',
    'N', 'S', 'V', 'X', 'Z', VK_OEM_1, VK_OEM_COMMA, VK_OEM_PERIOD, VK_OEM_2, VK_OEM_7};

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

// The key hook: with capture on, sends the note of a captured key on its manual's channel and
// returns true when the message must not reach the controls.
bool AppMessage(AppContext& ctx, std::uint16_t message, std::uint16_t key_code,
                std::uint32_t key_data, bool shift_held, bool ctrl_held);

// A Windows key message made from a Qt key event.
struct KeyMessage {
    std::uint16_t message = 0; // 0: none
    std::uint16_t key_code = 0;
    std::uint32_t key_data = 0;
};

// The US-layout virtual-key code of an X11/xkb key code (evdev + 8), 0 for an unknown key.
std::uint8_t VirtualKeyOfScanCode(std::uint32_t scan_code);
// The virtual-key code for a Qt key where no physical key code is known (0: unknown).
std::uint8_t VirtualKeyOfQtKey(int qt_key, bool keypad);
// The message for one Qt key event. `use_scan_code`: the platform reports xkb key codes.
KeyMessage TranslateKeyEvent(const QKeyEvent& event, bool use_scan_code);

// The application event filter that runs the hook. It acts on a key event at its first
// receiver, the top-level window, so that it sees each key once, before any control.
class KeyHook : public QObject {
    Q_OBJECT
public:
    // Waits for X11's repeat presses on the xcb platform.
    explicit KeyHook(AppContext& ctx, QObject* parent = nullptr);
    KeyHook(AppContext& ctx, bool wait_for_repeat_press, QObject* parent = nullptr);
    bool eventFilter(QObject* watched, QEvent* event) override;

    // Sends the note-off of a key-up that is still waiting to be told from an auto-repeat.
    void FlushPendingRelease();

private:
    // X11 reports an auto-repeat as a release and a press with one time stamp. Qt tells them
    // apart only when the press is already queued; on a busy machine it may not be yet, so a
    // key-up that would play waits a moment for its press before its note-off goes out.
    struct PendingRelease {
        quint32 scan_code = 0;
        quint64 timestamp = 0;
        std::uint16_t channel = 0;
        std::uint16_t note = 0;
        std::uint16_t velocity = 0;
    };
    static constexpr int kRepeatPressWaitMs = 20;

    AppContext& ctx_;
    bool use_scan_code_;
    bool wait_for_repeat_press_;
    std::optional<PendingRelease> pending_;
    QTimer release_timer_;
};

} // namespace app
