#include "keyboard/keyboardpiano.h"

#include "platform/qt/keytranslation.h"
#include "platform/qt/x11autorepeat.h"
#include "station/context.h"
#include "station/midiout.h"

#include <QGuiApplication>
#include <QKeyEvent>

#include <algorithm>

namespace keyboard {

namespace {

constexpr std::array<std::int8_t, 256> MakeSemitoneTable() {
    std::array<std::int8_t, 256> table{};
    for (auto& entry : table)
        entry = static_cast<std::int8_t>(kNoSemitone);
    for (const auto& row : kKeyMapRows) {
        if (row.upper_key != 0)
            table[row.upper_key] = row.semitone;
        if (row.lower_key != 0)
            table[row.lower_key] = row.semitone;
    }
    return table;
}

template <std::size_t N>
constexpr std::array<bool, 256> MakeKeySet(const std::array<std::uint8_t, N>& keys) {
    std::array<bool, 256> set{};
    for (auto key : keys)
        set[key] = true;
    return set;
}

constexpr auto kSemitoneOfKey = MakeSemitoneTable();
constexpr auto kUpperSet = MakeKeySet(kUpperKeySet);
constexpr auto kLowerSet = MakeKeySet(kLowerKeySet);

// Every key that plays belongs to the set of the manual it plays.
constexpr bool MapAgreesWithSets() {
    for (const auto& row : kKeyMapRows) {
        if (row.upper_key != 0 && !kUpperSet[row.upper_key])
            return false;
        if (row.lower_key != 0 && (!kLowerSet[row.lower_key] || kUpperSet[row.lower_key]))
            return false;
    }
    return true;
}
static_assert(MapAgreesWithSets());
static_assert(kSemitoneOfKey['Q'] == 0 && kSemitoneOfKey['Z'] == 0 &&
              kSemitoneOfKey[platform::VK_OEM_5] == 20);
static_assert(kSemitoneOfKey['4'] == kNoSemitone && kSemitoneOfKey['F'] == kNoSemitone);

} // namespace

int SemitoneOfKey(std::uint8_t key) {
    return kSemitoneOfKey[key];
}
bool InUpperKeySet(std::uint8_t key) {
    return kUpperSet[key];
}
bool InLowerKeySet(std::uint8_t key) {
    return kLowerSet[key];
}

HookDecision AppMessageDecision(std::uint16_t message, std::uint16_t key_code,
                                std::uint32_t key_data, bool shift_held, bool ctrl_held) {
    HookDecision decision;
    // Typing with Shift alone reaches the controls.
    if (shift_held && !ctrl_held && (key_data & platform::kKeyDataAlt) == 0)
        return decision;
    const bool down = message == platform::WM_KEYDOWN;
    const bool up = message == platform::WM_KEYUP;
    if (!down && !up)
        return decision;
    const bool down_first = down && (key_data & platform::kKeyDataPreviousDown) == 0;
    const auto key = static_cast<std::uint8_t>(key_code & 0xFF);
    const bool captured = key_code < 256 && (kUpperSet[key] || kLowerSet[key]);
    decision.handled = captured;
    // An auto-repeat is swallowed but plays nothing.
    if (!down_first && !up)
        return decision;
    const int semitone = kSemitoneOfKey[key];
    if (semitone == kNoSemitone)
        return decision;
    decision.action = down_first ? NoteAction::On : NoteAction::Off;
    decision.manual = kUpperSet[key] ? station::kUpperManual : station::kLowerManual;
    decision.semitone = semitone;
    return decision;
}

int NoteOfSemitone(int octave, int semitone) {
    const int note = octave * 12 + semitone;
    return note >= 0 && note <= 127 ? note : -1;
}

bool AppMessage(station::AppContext& ctx, std::uint16_t message, std::uint16_t key_code,
                std::uint32_t key_data, bool shift_held, bool ctrl_held, SentNote* sent) {
    if (!ctx.CaptureKeys)
        return false;
    const HookDecision decision =
        AppMessageDecision(message, key_code, key_data, shift_held, ctrl_held);
    if (decision.action == NoteAction::None)
        return decision.handled;
    // The record as it is now: a key released after an octave change ends the new octave's note.
    const station::ManualSettings& manual = ctx.Manuals[decision.manual];
    const int note = NoteOfSemitone(manual.Octave, decision.semitone);
    if (note < 0)
        return decision.handled;
    const SentNote out{decision.action, static_cast<std::uint16_t>(manual.Channel),
                       static_cast<std::uint16_t>(note),
                       static_cast<std::uint16_t>(manual.Velocity)};
    if (out.action == NoteAction::On)
        ctx.Midi.MidiNoteOn(out.channel, out.note, out.velocity);
    else
        ctx.Midi.MidiNoteOff(out.channel, out.note, out.velocity);
    if (sent != nullptr)
        *sent = out;
    return decision.handled;
}

namespace {

bool OnXcb() {
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

} // namespace

KeyHook::KeyHook(station::AppContext& ctx, QObject* parent)
    : KeyHook(ctx, OnXcb() && !platform::RequestDetectableAutoRepeat(), parent) {}

KeyHook::KeyHook(station::AppContext& ctx, bool wait_for_repeat_press, QObject* parent)
    : QObject(parent), ctx_(ctx),
      use_scan_code_(OnXcb() ||
                     QGuiApplication::platformName().startsWith(QLatin1String("wayland"))),
      wait_for_repeat_press_(wait_for_repeat_press) {
    release_timer_.setSingleShot(true);
    release_timer_.setInterval(kRepeatPressWaitMs);
    QObject::connect(&release_timer_, &QTimer::timeout, this, [this] { FlushPendingRelease(); });
    ctx_.ReleaseHeldKeys = [this] { ReleaseHeldKeys(); };
}

KeyHook::~KeyHook() {
    ctx_.ReleaseHeldKeys = nullptr;
}

void KeyHook::FlushPendingRelease() {
    release_timer_.stop();
    if (!pending_)
        return;
    const PendingRelease release = *pending_;
    pending_.reset();
    ctx_.Midi.MidiNoteOff(release.note.channel, release.note.note, release.note.velocity);
}

void KeyHook::ReleaseHeldKeys() {
    FlushPendingRelease();
    down_.reset();
    for (auto& held : sounding_) {
        if (held)
            ctx_.Midi.MidiNoteOff(held->channel, held->note, held->velocity);
        held.reset();
    }
}

bool KeyHook::Dispatch(const platform::KeyMessage& msg, bool shift, bool ctrl) {
    SentNote sent;
    const bool handled =
        AppMessage(ctx_, msg.message, msg.key_code, msg.key_data, shift, ctrl, &sent);
    const auto key = static_cast<std::uint8_t>(msg.key_code & 0xFF);
    if (sent.action == NoteAction::On)
        sounding_[key] = sent;
    else if (sent.action == NoteAction::Off)
        sounding_[key].reset();
    return handled;
}

bool KeyHook::eventFilter(QObject* watched, QEvent* event) {
    const auto type = event->type();
    if (type == QEvent::ApplicationStateChange) {
        // Another program has the keyboard now: it gets the releases.
        if (static_cast<QApplicationStateChangeEvent*>(event)->applicationState() !=
            Qt::ApplicationActive)
            ReleaseHeldKeys();
        return false;
    }
    if (type == QEvent::FocusOut && watched->isWindowType()) {
        ReleaseHeldKeys();
        return false;
    }
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease)
        return false;
    // Only at the first receiver, the top-level window; what it forwards to the focused
    // control passes through here again and is left alone.
    if (!watched->isWindowType())
        return false;
    const auto& key_event = *static_cast<QKeyEvent*>(event);
    platform::KeyMessage msg = platform::TranslateKeyEvent(key_event, use_scan_code_);
    if (msg.message == 0)
        return false;
    // Capture went off somewhere without telling: what the keys hold ends now.
    if (!ctx_.CaptureKeys && (pending_ || std::any_of(sounding_.begin(), sounding_.end(),
                                                      [](const auto& n) { return n.has_value(); })))
        ReleaseHeldKeys();
    const auto key = static_cast<std::uint8_t>(msg.key_code & 0xFF);
    const bool shift = key_event.modifiers().testFlag(Qt::ShiftModifier);
    const bool ctrl = key_event.modifiers().testFlag(Qt::ControlModifier);
    if (type == QEvent::KeyRelease && key_event.isAutoRepeat()) {
        // X11 reports an auto-repeat as a release and a press: the release is no key-up. It
        // is kept from the controls exactly when the repeated press that follows is.
        if (!ctx_.CaptureKeys)
            return false;
        return AppMessageDecision(msg.message == platform::WM_KEYUP ? platform::WM_KEYDOWN
                                                                    : msg.message,
                                  msg.key_code, msg.key_data, shift, ctrl)
            .handled;
    }
    if (type == QEvent::KeyPress) {
        // With detectable auto-repeat a repeat is a press alone, of a key that is down.
        if (down_[key])
            msg.key_data |= platform::kKeyDataPreviousDown;
        down_[key] = true;
    } else {
        down_[key] = false;
    }
    if (wait_for_repeat_press_) {
        if (type == QEvent::KeyPress && pending_ &&
            pending_->scan_code == key_event.nativeScanCode() &&
            pending_->timestamp == key_event.timestamp()) {
            // The release before was the first half of an auto-repeat: no key-up, and this
            // press is a repeat, swallowed like any other; the key still holds its note.
            sounding_[pending_->key] = pending_->held;
            pending_.reset();
            release_timer_.stop();
            msg.key_data |= platform::kKeyDataPreviousDown;
            return Dispatch(msg, shift, ctrl);
        }
        FlushPendingRelease();
        if (type == QEvent::KeyRelease && ctx_.CaptureKeys) {
            const HookDecision decision =
                AppMessageDecision(msg.message, msg.key_code, msg.key_data, shift, ctrl);
            if (decision.action == NoteAction::Off) {
                // The note as the record gives it now, at the release.
                const station::ManualSettings& manual = ctx_.Manuals[decision.manual];
                const int note = NoteOfSemitone(manual.Octave, decision.semitone);
                if (note >= 0) {
                    const SentNote off{NoteAction::Off, static_cast<std::uint16_t>(manual.Channel),
                                       static_cast<std::uint16_t>(note),
                                       static_cast<std::uint16_t>(manual.Velocity)};
                    // The note the key holds comes back if this is an auto-repeat.
                    pending_ = PendingRelease{key_event.nativeScanCode(), key_event.timestamp(),
                                              key, off, sounding_[key]};
                    sounding_[key].reset();
                    release_timer_.start();
                }
            }
            return decision.handled;
        }
    }
    return Dispatch(msg, shift, ctrl);
}

} // namespace keyboard
