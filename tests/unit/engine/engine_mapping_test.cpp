// The engine's decisions as tables: settings, the card's NRPN units, the emulation's banks,
// the effects registers and the mixer.
#include "programs/awe32engine/bankchoice.h"
#include "programs/awe32engine/cardeffects.h"
#include "programs/awe32engine/effectmap.h"
#include "programs/awe32engine/enginesettings.h"
#include "programs/awe32engine/nrpnmap.h"
#include "tests/support/testwindir.h"

#include <cmath>
#include <fluidsynth.h>
#include <gtest/gtest.h>

namespace {

using namespace engine;

TEST(EngineSettings, ValuesAreCheckedAndFallBackWithAWarning) {
    struct Case {
        const char *output, *capture, *buffer;
        OutputKind kind;
        int buffer_ms;
        std::size_t warnings;
    };
    for (const Case& c : std::vector<Case>{
             {"", "", "", OutputKind::Auto, 10, 0},
             {"PulseAudio", "", "20", OutputKind::PulseAudio, 20, 0},
             {"file", "/tmp/x.wav", "", OutputKind::File, 10, 0},
             {"file", "", "", OutputKind::None, 10, 1}, // nowhere to render to
             {"speakers", "", "ten", OutputKind::Auto, 10, 2},
             {"none", "", "1", OutputKind::None, 10, 1},
         }) {
        SCOPED_TRACE(std::string(c.output) + "/" + c.buffer);
        const EngineSettings s =
            ParseEngineSettings({c.output, c.capture, "", c.buffer, "", ""}, "/windows");
        EXPECT_EQ(s.output, c.kind);
        EXPECT_EQ(s.buffer_ms, c.buffer_ms);
        EXPECT_EQ(s.warnings.size(), c.warnings);
        EXPECT_EQ(s.soundfont, kDefaultSoundFont);
        EXPECT_EQ(s.idle_seconds, 30);
        EXPECT_TRUE(s.limiter);
    }
}

TEST(EngineSettings, RelativePathsAreTakenFromTheWindowsDirectoryAndTheLimiterCanBeOff) {
    struct Case {
        const char *capture, *soundfont, *limiter;
        std::string want_capture, want_soundfont;
        bool want_limiter;
        std::size_t warnings;
    };
    for (const Case& c : std::vector<Case>{
             {"card.wav", "fonts/gm.sf2", "0", "/windows/card.wav", "/windows/fonts/gm.sf2", false,
              0},
             {"/tmp/x.wav", "/usr/a.sf2", "1", "/tmp/x.wav", "/usr/a.sf2", true, 0},
             {"../up.wav", "", "yes", "/up.wav", kDefaultSoundFont, true, 1},
             {"", "", "2", "", kDefaultSoundFont, true, 1},
         }) {
        SCOPED_TRACE(c.capture);
        const EngineSettings s =
            ParseEngineSettings({"", c.capture, c.soundfont, "", "", c.limiter}, "/windows");
        EXPECT_EQ(s.capture, c.want_capture);
        EXPECT_EQ(s.soundfont, c.want_soundfont);
        EXPECT_EQ(s.limiter, c.want_limiter);
        EXPECT_EQ(s.warnings.size(), c.warnings);
    }
}

// The expected offsets are relative to FluidSynth's generator defaults, not absolute values. An
// attack of 1000 ms is 0 timecents, but the default is -12000, so the offset is 12000. The filter
// default is 13500 cents, and 13500 - 1584.4 = 11915.6 cents is about 7974 Hz.
TEST(CardNrpn, UnitsBecomeGeneratorOffsets) {
    struct Case {
        int index, value, generator;
        float offset;
    };
    for (const Case& c : std::vector<Case>{
             {16, -100, GEN_FINETUNE, -100},             // cents
             {17, 127, GEN_MODLFOTOPITCH, 127 * 9.375f}, // 9.375 cents a step
             {21, 127, GEN_FILTERFC, -1584.4f},          // 7974 Hz, below the open filter
             {26, 255, GEN_REVERBSEND, 1000},            // full send
             {11, 1000, GEN_VOLENVATTACK, 12000},        // 1 s: 0 timecents
             {14, 127, GEN_VOLENVSUSTAIN, 0},            // full level
             {0, 99999, GEN_MODLFODELAY, 1200 * std::log2(5.9f) + 12000}, // clamped to 5900 ms
         }) {
        SCOPED_TRACE(c.index);
        const auto gen = CardNrpnOffset(c.index, c.value);
        // Stops the row here when there is no offset, since the lines below dereference the
        // optional.
        ASSERT_TRUE(gen.has_value());
        EXPECT_EQ(gen->generator, c.generator);
        EXPECT_NEAR(gen->offset, c.offset, 1.0);
    }
    // Index 26 in the table is accepted, and 27 is the first one above it that is not.
    EXPECT_FALSE(CardNrpnOffset(27, 0).has_value());
    // The two data bytes form a 14-bit value centred on 8192: 63 * 128 + 28 - 8192 = -100, the
    // value in the first row above.
    EXPECT_EQ(CardNrpnValue(63, 28), -100);
}

// The order of the candidates is part of the result: the user bank with the requested bank and
// program comes first, then the ROM banks from the closest match to the plainest.
TEST(BankChoice, EachEmulationReachesItsBanks) {
    using card::Emulation;
    using P = PresetCandidate;
    const PresetSource U = PresetSource::UserBank, R = PresetSource::Rom;
    EXPECT_EQ(PresetCandidates(Emulation::GeneralMidi, 0, 8, 5, -1),
              (std::vector<P>{{U, 8, 5}, {R, 0, 5}}));
    // Channel index 9 is the drum channel. It uses ROM bank 128, and General MIDI takes kit 0
    // there whatever program was asked for, while Roland GS below tries kit 25 first.
    EXPECT_EQ(PresetCandidates(Emulation::GeneralMidi, 9, 0, 25, -1),
              (std::vector<P>{{U, 0, 25}, {R, 128, 0}}));
    EXPECT_EQ(PresetCandidates(Emulation::RolandGs, 0, 8, 5, -1),
              (std::vector<P>{{U, 8, 5}, {R, 8, 5}, {R, 0, 5}}));
    EXPECT_EQ(PresetCandidates(Emulation::RolandGs, 9, 0, 25, -1),
              (std::vector<P>{{U, 0, 25}, {R, 128, 25}, {R, 128, 0}}));
    // The last argument is the ROM bank tried before bank 0. With -1, as in the next case, that
    // candidate is left out.
    EXPECT_EQ(PresetCandidates(Emulation::Mt32, 0, 0, 5, 127),
              (std::vector<P>{{U, 0, 5}, {R, 127, 5}, {R, 0, 5}}));
    EXPECT_EQ(PresetCandidates(Emulation::Mt32, 0, 0, 5, -1),
              (std::vector<P>{{U, 0, 5}, {R, 0, 5}}));
    // The user synth gets no ROM candidate, even when a ROM bank is passed.
    EXPECT_EQ(PresetCandidates(Emulation::UserSynth, 0, 3, 5, 127), (std::vector<P>{{U, 3, 5}}));
}

TEST(EffectMap, BuiltInTypesAreKnownAgainAndCustomOnesScale) {
    for (int type = 0; type < awe::kReverbTypes; ++type)
        EXPECT_EQ(MapReverb(awe::kReverbPresets[type]).type, type);
    for (int type = 0; type < awe::kChorusTypes; ++type)
        EXPECT_EQ(MapChorus(awe::kChorusPresets[type]).type, type);
    EXPECT_LT(MapReverb(awe::kReverbPresets[0]).room_size,
              MapReverb(awe::kReverbPresets[4]).room_size);
    EXPECT_TRUE(MapReverb(awe::kReverbPresets[7]).echo_panning);
    // A Hall 2 with a longer feedback word is a larger room than Hall 2.
    awe::ReverbParameterBlock custom = awe::kReverbPresets[4];
    custom.words[12] = 0x44F0;
    // The altered block still counts as type 4, so recognition cannot depend on all words being
    // equal; the change shows in the room size instead.
    EXPECT_EQ(MapReverb(custom).type, 4);
    EXPECT_GT(MapReverb(custom).room_size, MapReverb(awe::kReverbPresets[4]).room_size);
    // Chorus 1's rate word 0x6D is 0.29 Hz, Chorus 2's 0x17C 1.0 Hz.
    EXPECT_NEAR(MapChorus(awe::kChorusPresets[0]).speed_hz, 0.287, 0.01);
    // Both rates fit one step of about 0.00263 Hz: 109 steps give 0.287 Hz and 380 give 0.999 Hz.
    EXPECT_NEAR(MapChorus(awe::kChorusPresets[1]).speed_hz, 0.999, 0.01);
}

TEST(EffectMap, TheEqualizerWordsDecodeToTheirSettings) {
    for (auto [bass, treble] : std::vector<std::pair<int, int>>{{5, 5}, {0, 11}, {11, 0}, {7, 2}}) {
        // What the chip holds after ApplyEmuEqualizer: the encoder's words in the array.
        awe::InitArray words =
            awe::WithEqualizer(awe::kEqInitArrayAtLoad, awe::EncodeEqualizer(bass, treble));
        words[0x2A % 32] ^= 0x1234; // a chorus write over one of the words changes nothing
        EXPECT_EQ(DecodeEqualizer(words), (EqualizerSetting{bass, treble}));
    }
}

// Registers that match no setting, or several equally, decode to the flat middle or the tied
// setting nearest it: never to an extreme.
TEST(EffectMap, TiesDecodeToTheSettingNearestTheFlatMiddle) {
    EXPECT_EQ(DecodeEqualizer(awe::InitArray{}), (EqualizerSetting{5, 5})); // a card never written
    // Treble 11's eight words and nothing of any bass: every bass setting ties.
    const awe::EqualizerWords eleven = awe::EncodeEqualizer(0, 11);
    awe::EqualizerWords treble_only{};
    for (std::size_t i = 0; i < treble_only.size(); ++i)
        treble_only[i] = {eleven[i].index, i < 8 ? eleven[i].value : std::uint16_t{0}};
    EXPECT_EQ(DecodeEqualizer(awe::WithEqualizer(awe::InitArray{}, treble_only)),
              (EqualizerSetting{5, 11}));
}

// What the engine reads of a card nothing has configured: the equalizer flat, Hall 2, Chorus 3.
TEST(EffectMap, ACardJustPoweredOnDecodesFlatWithHall2AndChorus3) {
    testsupport::TempWindowsDirectory windir;
    const CardEffects card = PeekCardEffects(::card::RegisterPeek());
    EXPECT_EQ(DecodeEqualizer(card.engine_words), (EqualizerSetting{5, 5}));
    EXPECT_EQ(EqualizerGainDb(DecodeEqualizer(card.engine_words).bass), 0.0);
    EXPECT_EQ(MapReverb(card.reverb), MapReverb(awe::kReverbPresets[4]));
    EXPECT_EQ(MapReverb(card.reverb).type, 4);
    EXPECT_EQ(MapChorus(card.chorus), MapChorus(awe::kChorusPresets[2]));
    EXPECT_EQ(MapChorus(card.chorus).type, 2);
}

TEST(EffectMap, ZeroBlocksPlayAsThePowerOnTypesAndTiesPreferThem) {
    const ReverbSettings zero_reverb = MapReverb(awe::ReverbParameterBlock{});
    EXPECT_EQ(zero_reverb, MapReverb(awe::kReverbPresets[awe::kPowerOnReverbType]));
    EXPECT_EQ(zero_reverb.type, 4); // Hall 2
    const ChorusSettings zero_chorus = MapChorus(awe::ChorusParameterBlock{});
    EXPECT_EQ(zero_chorus, MapChorus(awe::kChorusPresets[awe::kPowerOnChorusType]));
    EXPECT_EQ(zero_chorus.type, 2); // Chorus 3
    EXPECT_GT(zero_chorus.depth_ms, 0.0);

    struct Case {
        std::uint16_t word0;
        int type;
    };
    for (const Case& c : std::vector<Case>{
             {0xB488, 4}, // shared by Room 1 to Hall 2: the power-on Hall 2
             {0xB4FF, 5}, // shared by Plate, Delay and Panning Delay: the first
         }) {
        awe::ReverbParameterBlock block{};
        block.words[0] = c.word0;
        EXPECT_EQ(NearestReverbType(block), c.type) << std::hex << c.word0;
    }
    // A chorus block whose only match is the first 32-bit word of types 0 to 5.
    awe::ChorusParameterBlock chorus{};
    chorus.words[0] = 0x1234;
    EXPECT_EQ(NearestChorusType(chorus), awe::kPowerOnChorusType);
}

TEST(EffectMap, MixerLevelsAsTheChipEncodesThem) {
    // The first two levels are the top five bits, 0xF8 >> 3 = 31 and 0xC0 >> 3 = 24. The third is
    // a factor from the top two bits, 1 << 3 = 8. The last two are the high nibbles, 15 and 8.
    const MixerLevels m = DecodeMixer(0xF8, 0xC0, 0xC0, 0xF0, 0x80);
    EXPECT_EQ(m, (MixerLevels{31, 24, 8, 15, 8}));
    EXPECT_DOUBLE_EQ(MixerAmplitude({31, 31, 1, 8, 8}), 1.0);
    // One level step below 31 costs 2 dB, and the third field multiplies the amplitude directly,
    // here by 2.
    EXPECT_NEAR(MixerAmplitude({30, 31, 2, 8, 8}), 2 * std::pow(10.0, -2 / 20.0), 1e-9);
    // Level 0 is complete silence, not just the lowest step of the 2 dB scale, and the factor of 8
    // cannot lift it.
    EXPECT_EQ(MixerAmplitude({0, 31, 8, 8, 8}), 0.0);
    EXPECT_EQ(ToneGainDb(14), 12.0);
    EXPECT_EQ(EqualizerGainDb(5), 0.0);
}

} // namespace
