// The real-card backend on the fake Emux card (tests/support/fakeemux): the effects engine, the
// mixer chip and awe32ctl reaching it through alsa-lib.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "access/effectsengine.h"
#include "access/mixerchip.h"
#include "card/card.h"
#include "card/synth.h"
#include "tests/support/fakeemux/fakeemuxstate.h"
#include "tests/support/testwindir.h"

#include <alsa/asoundlib.h>

#include <cstdlib>
#include <cstring>

namespace {

using ::testing::HasSubstr;

const std::filesystem::path kAwe32ctl = testsupport::BinDir() / "awe32ctl";

// Each test acts through the card's own calls or awe32ctl, then reads what the fake driver
// recorded with fakeemux::Read().
class AlsaCardTest : public ::testing::Test {
protected:
    // windir is a member and so exists before this body runs. The fake's state lies inside it,
    // which gives each test a card of its own.
    AlsaCardTest() {
        ::setenv("FAKE_EMUX_STATE", windir.file("fakeemux.state").c_str(), 1);
        testsupport::WriteFile(windir.file("AWE32HW.INI"), "[Card]\nBackend=alsa\nDevice=hw:0\n");
    }
    // A failed ASSERT leaves a test early, before its own unsetenv; clearing the preload here
    // keeps it from the programs that later tests start.
    ~AlsaCardTest() override { ::unsetenv("LD_PRELOAD"); }

    testsupport::TempWindowsDirectory windir;
};

TEST_F(AlsaCardTest, BuiltInTypesAndEqualizerAreTheDriversControls) {
    awe::CardPorts ports(card::Open());
    awe::EffectsEngine effects(ports);
    effects.ApplyReverbPreset(6);
    effects.ApplyChorusPreset(5);
    effects.ApplyEmuEqualizer(11, 0);
    effects.ApplyReverbPreset(8); // not a built-in type: nothing reaches the card
    const fakeemux::State s = fakeemux::Read();
    // The mode control and the effect really playing are recorded apart, so both are compared.
    // They stay at 6 because the later call with 8 is dropped.
    EXPECT_EQ(s.values[fakeemux::ReverbMode], 6);
    EXPECT_EQ(s.playing_reverb, 6);
    EXPECT_EQ(s.values[fakeemux::ChorusMode], 5);
    EXPECT_EQ(s.values[fakeemux::SynthBass], 11);
    EXPECT_EQ(s.values[fakeemux::SynthTreble], 0);
    // No problem is recorded, so the ignored type 8 does not count as an error either.
    EXPECT_EQ(ports.Bus().Problem(), "");
}

TEST_F(AlsaCardTest, CustomVariationIsUploadedAsUserEffectAndPlays) {
    awe::CardPorts ports(card::Open());
    awe::EffectsEngine effects(ports);
    // Each word gets a value of its own (0x1000, 0x1001 and so on), so a word lost or out of place
    // shows in the comparison. The 56 bytes compared below are 28 words of 2 bytes.
    for (std::size_t i = 0; i < effects.CustomReverb.words.size(); ++i)
        effects.CustomReverb.words[i] = static_cast<std::uint16_t>(0x1000 + i);
    effects.ApplyCustomReverb();
    fakeemux::State s = fakeemux::Read();
    EXPECT_EQ(s.playing_reverb, 8);
    EXPECT_EQ(0, std::memcmp(s.user_reverb[8], effects.CustomReverb.words.data(), 56));

    // Again while mode 8 plays: into the other user mode, so that selecting it is a change.
    effects.CustomReverb.words[0] = 0x2222;
    effects.ApplyCustomReverb();
    s = fakeemux::Read();
    EXPECT_EQ(s.playing_reverb, 9);
    EXPECT_EQ(s.user_reverb[9][0], 0x2222);

    // Three 16-bit words come first, then the 32-bit values. With two bytes of padding after the
    // words, the second 32-bit value, 0x158, starts at byte 12, where it is read below.
    effects.CustomChorus = {{0x00E0, 0x03F6, 0x0031}, {0x0000EAD4, 0x00000158, 0x8000, 0}};
    effects.ApplyCustomChorus();
    s = fakeemux::Read();
    EXPECT_EQ(s.playing_chorus, 8);
    std::uint16_t feedback;
    std::uint32_t lfo_freq;
    // memcpy takes the fields out of the raw upload without relying on its alignment or type.
    std::memcpy(&feedback, s.user_chorus[8], 2);
    std::memcpy(&lfo_freq, s.user_chorus[8] + 12, 4);
    EXPECT_EQ(feedback, 0x00E0);
    EXPECT_EQ(lfo_freq, 0x158u);
}

TEST_F(AlsaCardTest, UploadRefusedByTheDriverLeavesTheCardAsItWasAndSaysWhy) {
    awe::CardPorts ports(card::Open());
    awe::EffectsEngine effects(ports);
    snd_hwdep_t* held = nullptr; // another program has the device open
    // Holding the device open makes the upload's own open fail as busy. It is taken after the
    // engine is built, so only the upload meets it.
    ASSERT_EQ(snd_hwdep_open(&held, "hw:0,2", 0), 0);
    effects.ApplyCustomReverb();
    snd_hwdep_close(held);
    const fakeemux::State s = fakeemux::Read();
    // The test selects no type itself, so 4 is the mode the fake card started with; a failed
    // upload must not switch to a user mode.
    EXPECT_EQ(s.values[fakeemux::ReverbMode], 4);
    EXPECT_EQ(s.playing_reverb, 4);
    EXPECT_THAT(ports.Bus().Problem(), HasSubstr("busy"));
}

TEST_F(AlsaCardTest, MixerChipLevelsAreTheCardsAlsaControls) {
    awe::CardPorts ports(card::Open());
    awe::MixerSetMaster(ports, 17);
    awe::MixerSetMidi(ports, 30);
    awe::MixerSetBass(ports, 2);
    awe::MixerSetGain(ports, 4);
    const fakeemux::State s = fakeemux::Read();
    EXPECT_EQ(s.values[fakeemux::Master], 17);
    EXPECT_EQ(s.values[fakeemux::Synth], 30);
    EXPECT_EQ(s.values[fakeemux::Bass], 2);
    // The gain control counts differently from the mixer chip: a gain of 4 is stored as 2, and
    // reading it back below turns it into 4 again.
    EXPECT_EQ(s.values[fakeemux::Gain], 2);
    EXPECT_EQ(awe::MixerGetMaster(ports), 17);
    EXPECT_EQ(awe::MixerGetGain(ports), 4);
    EXPECT_EQ(awe::MixerGetVoice(ports), 24); // untouched: what the card has
}

TEST_F(AlsaCardTest, SynthMessagesThatCannotReachTheCardsSequencerFailWithWhy) {
    // Here no sequencer has the card's port (no /dev/snd/seq at all on a machine without sound).
    std::string reason;
    // The message is packed with its first byte lowest: 0x90 is note on for channel 1, 0x3C is key
    // 60 and 0x64 is velocity 100.
    EXPECT_FALSE(card::SynthShortMessage(0x643C90, &reason));
    EXPECT_THAT(reason, HasSubstr("hw:0"));
    EXPECT_THAT(reason, HasSubstr("sequencer"));
    const std::uint8_t gm_on[] = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
    // Cleared so that the text checked next can only come from the long message.
    reason.clear();
    EXPECT_FALSE(card::SynthLongMessage(gm_on, sizeof gm_on, &reason));
    EXPECT_THAT(reason, HasSubstr("sequencer"));
    // What the card did not play is not counted as received.
    const card::SynthStatus status = card::ReadSynthStatus();
    EXPECT_EQ(status.received, 0u);
    EXPECT_EQ(status.long_received, 0u);
}

TEST_F(AlsaCardTest, SynthMessagesFailWhereTheCardAskedForIsNotThere) {
    // Replaces the fixture's settings. The reason must now name the missing wavetable, not the
    // sequencer as in the case above.
    testsupport::WriteFile(windir.file("AWE32HW.INI"), "[Card]\nBackend=alsa\nDevice=hw:3\n");
    std::string reason;
    EXPECT_FALSE(card::SynthShortMessage(0x643C90, &reason));
    EXPECT_THAT(reason, HasSubstr("hw:3 has no Emux wavetable"));
}

TEST_F(AlsaCardTest, StatusNamesTheBackendAndWhy) {
    // No Device is given, so hw:0 in the output below was found by the search.
    testsupport::WriteFile(windir.file("AWE32HW.INI"), "[Card]\nBackend=auto\n");
    ::setenv("LD_PRELOAD", FAKE_EMUX_HWDEP, 1);
    // A sanitizer build wants its runtime first; the fake preloaded ahead of it is intended.
    const char* asan = std::getenv("ASAN_OPTIONS");
    // Copied at once, because the setenv below may invalidate the pointer that getenv returned;
    // the copy also serves to restore the value.
    const std::string asan_before = asan ? asan : "";
    ::setenv("ASAN_OPTIONS", (asan_before + ":verify_asan_link_order=0").c_str(), 1);
    std::string out, err;
    // The preload acts only on programs started while it is set, so it reaches awe32ctl and not
    // this running test.
    ASSERT_EQ(testsupport::RunProgram(kAwe32ctl, {"status"}, &out, &err), 0) << err;
    ::setenv("ASAN_OPTIONS", asan_before.c_str(), 1);
    EXPECT_THAT(out, HasSubstr(R"("backend": "alsa")"));
    EXPECT_THAT(out, HasSubstr(R"("device": "hw:0")"));
    EXPECT_THAT(out, HasSubstr(R"("reason": "auto: hw:0 has an Emux wavetable")"));

    ::unsetenv("LD_PRELOAD"); // no Emux card on this machine
    ASSERT_EQ(testsupport::RunProgram(kAwe32ctl, {"status"}, &out, &err), 0) << err;
    EXPECT_THAT(out, HasSubstr(R"("backend": "virtual")"));
    // The text stops before the closing quote, which leaves open whatever detail follows in the
    // reason.
    EXPECT_THAT(out, HasSubstr(R"("reason": "auto: no ALSA card has an Emux wavetable)"));
}

TEST_F(AlsaCardTest, AlsaAskedWhereTheDeviceHasNoWavetableFails) {
    // Unlike auto, an explicit alsa must not fall back to the virtual card: the program ends with
    // 1 and prints no status.
    testsupport::WriteFile(windir.file("AWE32HW.INI"), "[Card]\nBackend=alsa\nDevice=hw:3\n");
    std::string out, err;
    EXPECT_EQ(testsupport::RunProgram(kAwe32ctl, {"status"}, &out, &err), 1);
    EXPECT_THAT(err, HasSubstr("Backend=alsa in AWE32HW.INI [Card]: hw:3 has no Emux wavetable"));
    EXPECT_EQ(out, "");
}

} // namespace
