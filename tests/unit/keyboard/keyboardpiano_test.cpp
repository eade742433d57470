/*
 * Checks how key messages from a computer keyboard become MIDI notes, at two levels. The lower
 * level calls the keyboard functions directly and compares the decision, the semitone or the note
 * number they return. The upper level passes messages through keyboard::AppMessage with a station
 * context whose MIDI output ends in a vector, so a test can read both whether the key was
 * swallowed and which packed messages it caused. Both levels describe a key press with the same
 * three key data words.
 */
#include "keyboard/keyboardpiano.h"

#include "station/context.h"
#include "tests/support/nullportbus.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using keyboard::AppMessageDecision;
using keyboard::NoteAction;
using platform::WM_KEYDOWN;
using platform::WM_KEYUP;
using platform::WM_SYSKEYDOWN;

// The low bits hold the repeat count, here 1. What tells a first press from an auto-repeat is the
// previous-down flag, and a release carries that flag as well as the transition flag.
constexpr std::uint32_t kFirstDown = 1;
constexpr std::uint32_t kRepeat = 1 | platform::kKeyDataPreviousDown;
constexpr std::uint32_t kUp = 1 | platform::kKeyDataPreviousDown | platform::kKeyDataTransitionUp;

TEST(AppMessageDecision, TableOfKeyMessages) {
    // The columns handled and action are independent: "4 silent" is handled yet plays nothing,
    // while "Shift+Q" is not handled at all.
    struct Case {
        const char* what;
        std::uint16_t message;
        std::uint16_t key;
        std::uint32_t data;
        bool shift, ctrl;
        bool handled;
        NoteAction action;
        int manual, semitone;
    } cases[] = {
        {"Q down", WM_KEYDOWN, 'Q', kFirstDown, false, false, true, NoteAction::On, 0, 0},
        {"Q up", WM_KEYUP, 'Q', kUp, false, false, true, NoteAction::Off, 0, 0},
        {"Q repeat", WM_KEYDOWN, 'Q', kRepeat, false, false, true, NoteAction::None, 0, 0},
        {"Z down", WM_KEYDOWN, 'Z', kFirstDown, false, false, true, NoteAction::On, 1, 0},
        {"grave", WM_KEYDOWN, 192, kFirstDown, false, false, true, NoteAction::On, 0, -3},
        {"backslash", WM_KEYDOWN, 220, kFirstDown, false, false, true, NoteAction::On, 0, 20},
        {"slash", WM_KEYDOWN, 191, kFirstDown, false, false, true, NoteAction::On, 1, 16},
        {"A", WM_KEYDOWN, 'A', kFirstDown, false, false, true, NoteAction::On, 1, -1},
        {"4 silent", WM_KEYDOWN, '4', kFirstDown, false, false, true, NoteAction::None, 0, 0},
        {"F silent", WM_KEYDOWN, 'F', kFirstDown, false, false, true, NoteAction::None, 0, 0},
        {"minus silent", WM_KEYUP, 189, kUp, false, false, true, NoteAction::None, 0, 0},
        {"quote silent", WM_KEYDOWN, 222, kFirstDown, false, false, true, NoteAction::None, 0, 0},
        {"Shift+Q", WM_KEYDOWN, 'Q', kFirstDown, true, false, false, NoteAction::None, 0, 0},
        {"Ctrl+Q", WM_KEYDOWN, 'Q', kFirstDown, false, true, true, NoteAction::On, 0, 0},
        {"Ctrl+Shift+Q", WM_KEYDOWN, 'Q', kFirstDown, true, true, true, NoteAction::On, 0, 0},
        {"Alt+Q", WM_SYSKEYDOWN, 'Q', kFirstDown | platform::kKeyDataAlt, false, false, false,
         NoteAction::None, 0, 0},
        {"Enter", WM_KEYDOWN, 13, kFirstDown, false, false, false, NoteAction::None, 0, 0},
    };
    for (const auto& c : cases) {
        const auto d = AppMessageDecision(c.message, c.key, c.data, c.shift, c.ctrl);
        EXPECT_EQ(d.handled, c.handled) << c.what;
        EXPECT_EQ(d.action, c.action) << c.what;
        // Without a note action the manual and semitone mean nothing, so the zeros in those rows
        // are fillers and are not compared.
        if (c.action != NoteAction::None) {
            EXPECT_EQ(d.manual, c.manual) << c.what;
            EXPECT_EQ(d.semitone, c.semitone) << c.what;
        }
    }
}

TEST(KeyMap, EveryCapturedKeyEitherPlaysOrIsOneOfTheSixSilentOnes) {
    // Each comparison adds 1 for a key without a semitone, so the sum over both sets is the number
    // of silent keys.
    int silent = 0;
    for (auto key : keyboard::kUpperKeySet)
        silent += keyboard::SemitoneOfKey(key) == keyboard::kNoSemitone;
    for (auto key : keyboard::kLowerKeySet)
        silent += keyboard::SemitoneOfKey(key) == keyboard::kNoSemitone;
    EXPECT_EQ(silent, 6);
    EXPECT_FALSE(keyboard::InUpperKeySet('A'));
    EXPECT_FALSE(keyboard::InLowerKeySet('Q'));
}

TEST(NoteOfSemitone, OutsideZeroTo127IsNoNote) {
    // The note is 12 * octave + semitone: 5 * 12 + 0 = 60, and 10 * 12 + 7 = 127 is the last valid
    // one. With semitone 8 the sum is 128, which gives the no-note value -1.
    EXPECT_EQ(keyboard::NoteOfSemitone(5, 0), 60);
    EXPECT_EQ(keyboard::NoteOfSemitone(3, 0), 36);
    EXPECT_EQ(keyboard::NoteOfSemitone(0, -1), -1);
    EXPECT_EQ(keyboard::NoteOfSemitone(0, 0), 0);
    EXPECT_EQ(keyboard::NoteOfSemitone(10, 7), 127);
    EXPECT_EQ(keyboard::NoteOfSemitone(10, 8), -1);
}

class HookFixture : public ::testing::Test {
protected:
    std::vector<std::uint32_t> sent;
    // The callback writes to the vector above, and the context below is built from midi and bus,
    // so the order of these members matters.
    station::MidiOutput midi{[this](std::uint32_t m) { sent.push_back(m); }};
    testsupport::NullPortBus bus;
    station::AppContext ctx{midi, bus};
    void SetUp() override {
        // Selects the route that ends in the callback; no MIDI device is opened in these tests.
        midi.UseManager = true;
        ctx.CaptureKeys = true;
        // Octave 5 puts Q at note 60, and octave 3 puts Z at note 36.
        ctx.Manuals[0].Octave = 5;
        ctx.Manuals[1].Octave = 3;
        ctx.Manuals[0].Channel = 0;
        ctx.Manuals[1].Channel = 1;
    }
    bool Key(std::uint16_t message, std::uint16_t key, std::uint32_t data, bool shift = false,
             bool ctrl = false) {
        return keyboard::AppMessage(ctx, message, key, data, shift, ctrl);
    }
};

TEST_F(HookFixture, QAndZPlayOnTheirManualsChannelsAtVelocity100) {
    EXPECT_TRUE(Key(WM_KEYDOWN, 'Q', kFirstDown));
    EXPECT_TRUE(Key(WM_KEYDOWN, 'Z', kFirstDown));
    // Read from the lowest byte: 90 3C 64 is note 60 on channel 0, 91 24 64 is note 36 on channel
    // 1, both at velocity 0x64 = 100.
    EXPECT_EQ(sent, (std::vector<std::uint32_t>{0x643C90, 0x642491}));
}

TEST_F(HookFixture, HeldKeyGivesOneNoteOnAndOneNoteOff) {
    Key(WM_KEYDOWN, 'Q', kFirstDown);
    // Repeats are still reported as handled, so they are swallowed although they send nothing.
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(Key(WM_KEYDOWN, 'Q', kRepeat));
    Key(WM_KEYUP, 'Q', kUp);
    EXPECT_EQ(sent, (std::vector<std::uint32_t>{0x643C90, 0x643C80}));
}

TEST_F(HookFixture, NoteOffUsesTheOctaveInForceAtTheRelease) {
    Key(WM_KEYDOWN, 'Q', kFirstDown);
    // The release works out its note afresh: 6 * 12 = 72 = 0x48, although the press sent 60.
    ctx.Manuals[0].Octave = 6;
    Key(WM_KEYUP, 'Q', kUp);
    EXPECT_EQ(sent, (std::vector<std::uint32_t>{0x643C90, 0x644880}));
}

TEST_F(HookFixture, CaptureOffLeavesEveryKeyAlone) {
    ctx.CaptureKeys = false;
    EXPECT_FALSE(Key(WM_KEYDOWN, 'Q', kFirstDown));
    EXPECT_FALSE(Key(WM_KEYDOWN, '4', kFirstDown));
    EXPECT_TRUE(sent.empty());
}

TEST_F(HookFixture, NoteOutsideTheRangeIsSwallowedAndNotSent) {
    ctx.Manuals[0].Octave = 10;
    EXPECT_TRUE(Key(WM_KEYDOWN, 'I', kFirstDown)); // 132
    EXPECT_TRUE(Key(WM_KEYUP, 'I', kUp));
    ctx.Manuals[1].Octave = 0;
    EXPECT_TRUE(Key(WM_KEYDOWN, 'A', kFirstDown)); // -1
    EXPECT_TRUE(sent.empty());
}

TEST_F(HookFixture, SelectedManualDoesNotChooseWhichManualAKeyPlays) {
    ctx.SelectedManual = station::kLowerManual;
    // Had the selection mattered, the note would carry channel 1 or velocity 0x32 instead of
    // 0x643C90.
    ctx.Manuals[1].Velocity = 50;
    Key(WM_KEYDOWN, 'Q', kFirstDown);
    EXPECT_EQ(sent, std::vector<std::uint32_t>{0x643C90});
}

} // namespace
