/*
 * Answers name lookups from tables fixed at compile time: emulation titles, melodic instruments by
 * bank and program, and drum kits by program. The chosen emulation decides which table is
 * consulted; the full 128-entry sets are indexed directly, while the sparse GS variations and drum
 * kits are searched. Static assertions keep the tables in the shape that the indexing and the
 * searches count on. Results are views of string literals, so they stay valid for the program's
 * life, and an empty view means there is no name.
 */
#include "card/romnames.h"

#include <array>

namespace card {

namespace {

using namespace std::string_view_literals;

// The position is the numeric value of `Emulation`, so the order must follow the enumerators:
// index 2 gives "MT 32" because Mt32 is 2.
constexpr auto kEmulationNames = std::to_array<std::string_view>({
    "General MIDI",
    "Roland GS",
    "MT 32",
    "User Synth",
});
// `to_array` takes its size from the list, so raising kEmulationCount without adding a name here
// stops the build.
static_assert(kEmulationNames.size() == kEmulationCount);

// The General MIDI sound set, program 0 first.
constexpr auto kGeneralMidiNames = std::to_array<std::string_view>({
    // Piano
    "Acoustic Grand Piano",
    "Bright Acoustic Piano",
    "Electric Grand Piano",
    "Honky-tonk Piano",
    "Electric Piano 1",
    "Electric Piano 2",
    "Harpsichord",
    "Clavi",
    // Chromatic percussion
    "Celesta",
    "Glockenspiel",
    "Music Box",
    "Vibraphone",
    "Marimba",
    "Xylophone",
    "Tubular Bells",
    "Dulcimer",
    // Organ
    "Drawbar Organ",
    "Percussive Organ",
    "Rock Organ",
    "Church Organ",
    "Reed Organ",
    "Accordion",
    "Harmonica",
    "Tango Accordion",
    // Guitar
    "Acoustic Guitar (nylon)",
    "Acoustic Guitar (steel)",
    "Electric Guitar (jazz)",
    "Electric Guitar (clean)",
    "Electric Guitar (muted)",
    "Overdriven Guitar",
    "Distortion Guitar",
    "Guitar harmonics",
    // Bass
    "Acoustic Bass",
    "Electric Bass (finger)",
    "Electric Bass (pick)",
    "Fretless Bass",
    "Slap Bass 1",
    "Slap Bass 2",
    "Synth Bass 1",
    "Synth Bass 2",
    // Strings
    "Violin",
    "Viola",
    "Cello",
    "Contrabass",
    "Tremolo Strings",
    "Pizzicato Strings",
    "Orchestral Harp",
    "Timpani",
    // Ensemble
    "String Ensemble 1",
    "String Ensemble 2",
    "SynthStrings 1",
    "SynthStrings 2",
    "Choir Aahs",
    "Voice Oohs",
    "Synth Voice",
    "Orchestra Hit",
    // Brass
    "Trumpet",
    "Trombone",
    "Tuba",
    "Muted Trumpet",
    "French Horn",
    "Brass Section",
    "SynthBrass 1",
    "SynthBrass 2",
    // Reed
    "Soprano Sax",
    "Alto Sax",
    "Tenor Sax",
    "Baritone Sax",
    "Oboe",
    "English Horn",
    "Bassoon",
    "Clarinet",
    // Pipe
    "Piccolo",
    "Flute",
    "Recorder",
    "Pan Flute",
    "Blown Bottle",
    "Shakuhachi",
    "Whistle",
    "Ocarina",
    // Synth lead
    "Lead 1 (square)",
    "Lead 2 (sawtooth)",
    "Lead 3 (calliope)",
    "Lead 4 (chiff)",
    "Lead 5 (charang)",
    "Lead 6 (voice)",
    "Lead 7 (fifths)",
    "Lead 8 (bass + lead)",
    // Synth pad
    "Pad 1 (new age)",
    "Pad 2 (warm)",
    "Pad 3 (polysynth)",
    "Pad 4 (choir)",
    "Pad 5 (bowed)",
    "Pad 6 (metallic)",
    "Pad 7 (halo)",
    "Pad 8 (sweep)",
    // Synth effects
    "FX 1 (rain)",
    "FX 2 (soundtrack)",
    "FX 3 (crystal)",
    "FX 4 (atmosphere)",
    "FX 5 (brightness)",
    "FX 6 (goblins)",
    "FX 7 (echoes)",
    "FX 8 (sci-fi)",
    // Ethnic
    "Sitar",
    "Banjo",
    "Shamisen",
    "Koto",
    "Kalimba",
    "Bag pipe",
    "Fiddle",
    "Shanai",
    // Percussive
    "Tinkle Bell",
    "Agogo",
    "Steel Drums",
    "Woodblock",
    "Taiko Drum",
    "Melodic Tom",
    "Synth Drum",
    "Reverse Cymbal",
    // Sound effects
    "Guitar Fret Noise",
    "Breath Noise",
    "Seashore",
    "Bird Tweet",
    "Telephone Ring",
    "Helicopter",
    "Applause",
    "Gunshot",
});
// RomInstrumentName indexes this table with programs 0 to 127. A dropped line would give a deduced
// size of 127 and fail here, instead of shifting the later names and reading past the end at
// program 127.
static_assert(kGeneralMidiNames.size() == 128);

// The preset timbres of the MT 32 emulation, timbre 1 at program 0.
constexpr auto kMt32Names = std::to_array<std::string_view>({
    "AcouPiano1", "AcouPiano2", "AcouPiano3", "ElecPiano1", "ElecPiano2", "ElecPiano3",
    "ElecPiano4", "Honkytonk",  "Elec Org 1", "Elec Org 2", "Elec Org 3", "Elec Org 4",
    "Pipe Org 1", "Pipe Org 2", "Pipe Org 3", "Accordion",  "Harpsi 1",   "Harpsi 2",
    "Harpsi 3",   "Clavi 1",    "Clavi 2",    "Clavi 3",    "Celesta 1",  "Celesta 2",
    "Syn Brass1", "Syn Brass2", "Syn Brass3", "Syn Brass4", "Syn Bass 1", "Syn Bass 2",
    "Syn Bass 3", "Syn Bass 4", "Fantasy",    "Harmo Pan",  "Chorale",    "Glasses",
    "Soundtrack", "Atmosphere", "Warm Bell",  "Funny Vox",  "Echo Bell",  "Ice Rain",
    "Oboe 2001",  "Echo Pan",   "DoctorSolo", "Schooldaze", "BellSinger", "SquareWave",
    "Str Sect 1", "Str Sect 2", "Str Sect 3", "Pizzicato",  "Violin 1",   "Violin 2",
    "Cello 1",    "Cello 2",    "Contrabass", "Harp 1",     "Harp 2",     "Guitar 1",
    "Guitar 2",   "Elec Gtr 1", "Elec Gtr 2", "Sitar",      "Acou Bass1", "Acou Bass2",
    "Elec Bass1", "Elec Bass2", "Slap Bass1", "Slap Bass2", "Fretless 1", "Fretless 2",
    "Flute 1",    "Flute 2",    "Piccolo 1",  "Piccolo 2",  "Recorder",   "Pan Pipes",
    "Sax 1",      "Sax 2",      "Sax 3",      "Sax 4",      "Clarinet 1", "Clarinet 2",
    "Oboe",       "Engl Horn",  "Bassoon",    "Harmonica",  "Trumpet 1",  "Trumpet 2",
    "Trombone 1", "Trombone 2", "Fr Horn 1",  "Fr Horn 2",  "Tuba",       "Brs Sect 1",
    "Brs Sect 2", "Vibe 1",     "Vibe 2",     "Syn Mallet", "Windbell",   "Glock",
    "Tube Bell",  "Xylophone",  "Marimba",    "Koto",       "Sho",        "Shakuhachi",
    "Whistle 1",  "Whistle 2",  "BottleBlow", "BreathPipe", "Timpani",    "MelodicTom",
    "Deep Snare", "Elec Perc1", "Elec Perc2", "Taiko",      "Taiko Rim",  "Cymbal",
    "Castanets",  "Triangle",   "Orche Hit",  "Telephone",  "Bird Tweet", "OneNoteJam",
    "WaterBells", "JungleTune",
});
// The same bound for MT 32 programs. The count cannot notice two swapped names, so the order needs
// care when editing: entry 0 is "AcouPiano1" and entry 127 is "JungleTune".
static_assert(kMt32Names.size() == 128);

// One GS tone outside bank 0. The bank comes first in each row although the table is sorted by
// program: {16, 4, ...} is program 4 in bank 16.
struct Variation {
    std::uint16_t bank;
    std::uint16_t program;
    std::string_view name;
};

// The GS variation tones, by program and then bank. The capital tones in bank 0 are the
// General MIDI set above.
constexpr auto kGsVariations = std::to_array<Variation>({
    {8, 0, "Piano 1w"},       {16, 0, "Piano 1d"},     {8, 1, "Piano 2w"},
    {8, 2, "Piano 3w"},       {8, 3, "Honky-tonk w"},  {8, 4, "Detuned EP 1"},
    {16, 4, "E.Piano 1w"},    {24, 4, "60's E.Piano"}, {8, 5, "Detuned EP 2"},
    {16, 5, "E.Piano 2w"},    {8, 6, "Coupled Hps."},  {16, 6, "Harpsi.w"},
    {24, 6, "Harpsi.o"},      {8, 11, "Vib.w"},        {8, 12, "Marimba w"},
    {8, 14, "Church Bell"},   {9, 14, "Carillon"},     {8, 16, "Detuned Or.1"},
    {16, 16, "60's Organ 1"}, {8, 17, "Detuned Or.2"}, {8, 19, "Church Org.2"},
    {16, 19, "Church Org.3"}, {8, 21, "Accordion It"}, {8, 24, "Ukulele"},
    {16, 24, "Nylon Gt.o"},   {32, 24, "Nylon Gt.2"},  {8, 25, "12-str.Gt"},
    {16, 25, "Mandolin"},     {8, 26, "Hawaiian Gt."}, {8, 27, "Chorus Gt."},
    {8, 28, "Funk Gt."},      {8, 30, "Feedback Gt."}, {8, 31, "Gt. Feedback"},
    {8, 38, "Synth Bass 3"},  {8, 39, "Synth Bass 4"}, {8, 48, "Orchestra"},
    {8, 50, "Syn.Strings3"},  {8, 60, "Fr.Horn 2"},    {8, 61, "Brass 2"},
    {8, 62, "Synth Brass3"},  {8, 63, "Synth Brass4"}, {1, 80, "Square"},
    {8, 80, "Sine Wave"},     {1, 81, "Saw"},          {8, 81, "Doctor Solo"},
    {1, 98, "Syn Mallet"},    {1, 102, "Echo Bell"},   {2, 102, "Echo Pan"},
    {1, 104, "Sitar 2"},      {8, 107, "Taisho Koto"}, {8, 115, "Castanets"},
    {8, 116, "Concert BD"},   {8, 117, "Melo. Tom 2"}, {8, 118, "808 Tom"},
    {1, 120, "Gt.Cut Noise"}, {2, 120, "String Slap"}, {1, 121, "Fl.Key Click"},
    {1, 122, "Rain"},         {2, 122, "Thunder"},     {3, 122, "Wind"},
    {4, 122, "Stream"},       {5, 122, "Bubble"},      {1, 123, "Dog"},
    {2, 123, "Horse-Gallop"}, {3, 123, "Bird 2"},      {1, 124, "Telephone 2"},
    {2, 124, "DoorCreaking"}, {3, 124, "Door"},        {4, 124, "Scratch"},
    {5, 124, "Windchime"},    {1, 125, "Car-Engine"},  {2, 125, "Car-Stop"},
    {3, 125, "Car-Pass"},     {4, 125, "Car-Crash"},   {5, 125, "Siren"},
    {6, 125, "Train"},        {7, 125, "Jetplane"},    {8, 125, "Starship"},
    {9, 125, "Burst Noise"},  {1, 126, "Laughing"},    {2, 126, "Screaming"},
    {3, 126, "Punch"},        {4, 126, "Heart Beat"},  {5, 126, "Footsteps"},
    {1, 127, "Machine Gun"},  {2, 127, "Lasergun"},    {3, 127, "Explosion"},
});
// Adding or removing a tone means changing this number too, so a row lost by accident stops the
// build.
static_assert(kGsVariations.size() == 87);

// Every variation lies outside bank 0, names a program of the map, and comes after the one
// before it in (program, bank) order, so no tone is listed twice.
constexpr bool VariationsWellFormed() {
    for (std::size_t i = 0; i < kGsVariations.size(); ++i) {
        const auto& v = kGsVariations[i];
        // A row with bank 0 or a program above 127 could never be found, because RomInstrumentName
        // answers those cases before it searches. An empty name would look the same as no
        // instrument. Names are held to 20 characters.
        if (v.bank == 0 || v.bank > 127 || v.program > 127 || v.name.empty() || v.name.size() > 20)
            return false;
        if (i > 0) {
            const auto& before = kGsVariations[i - 1];
            // Programs may repeat but not go down, and within one program the bank must rise. {8,
            // 0}, {16, 0}, {8, 1} passes; a second {8, 0} straight after the first fails because 8
            // >= 8.
            if (before.program > v.program ||
                (before.program == v.program && before.bank >= v.bank))
                return false;
        }
    }
    return true;
}
// Evaluated by the compiler, so a misplaced row is a build error and costs nothing at run time.
static_assert(VariationsWellFormed());

} // namespace

// Takes a plain number rather than the enum, so a value such as 4 is possible and gives an empty
// view.
std::string_view EmulationName(std::uint16_t index) {
    return index < kEmulationNames.size() ? kEmulationNames[index] : std::string_view{};
}

// Bank and program must both match. Under GS, bank 8 with program 4 gives "Detuned EP 1" and bank
// 16 gives "E.Piano 1w", but bank 8 with program 7 gives an empty view: there is no fallback to
// the bank 0 name here.
std::string_view RomInstrumentName(Emulation emulation, std::uint16_t bank, std::uint16_t program) {
    // Must come before the switch, since the cases below index 128-entry tables with `program`
    // directly.
    if (program > 127)
        return {};
    switch (emulation) {
    case Emulation::GeneralMidi:
        return bank == 0 ? kGeneralMidiNames[program] : std::string_view{};
    case Emulation::RolandGs:
        // The bank 0 tones are shared with General MIDI and are not in the variation table, so
        // they are answered before the search.
        if (bank == 0)
            return kGeneralMidiNames[program];
        for (const auto& v : kGsVariations)
            if (v.bank == bank && v.program == program)
                return v.name;
        return {};
    case Emulation::Mt32:
        return bank == 0 ? kMt32Names[program] : std::string_view{};
    case Emulation::UserSynth:
        return {};
    }
    // Reached only when `emulation` holds a number that is none of the enumerators, such as one
    // cast from a raw 16-bit value.
    return {};
}

namespace {

// A kit has no bank, as the program alone selects it on the drum channel.
struct DrumKit {
    std::uint16_t program;
    std::string_view name;
};
// The standard kit must stay first: RomDrumKitName uses entry 0 for General MIDI and as the GS
// fallback. The other rows are matched by program and do not depend on their order.
constexpr auto kGsDrumKits = std::to_array<DrumKit>({
    {0, "Standard Kit"},
    {8, "Room Kit"},
    {16, "Power Kit"},
    {24, "Electronic Kit"},
    {25, "TR-808 Kit"},
    {32, "Jazz Kit"},
    {40, "Brush Kit"},
    {48, "Orchestra Kit"},
    {56, "SFX Kit"},
    {127, "CM-64/32L Kit"},
});

} // namespace

// Unlike the melodic lookup, a GS program without its own row still gets a name: 25 gives "TR-808
// Kit", while 26 gives "Standard Kit".
std::string_view RomDrumKitName(Emulation emulation, std::uint16_t program) {
    // Keeps numbers outside the MIDI range from reaching the fallback: 128 gives an empty view,
    // not the standard kit.
    if (program > 127)
        return {};
    switch (emulation) {
    // The program is ignored here and under MT 32, which each have a single drum set.
    case Emulation::GeneralMidi:
        return kGsDrumKits[0].name;
    case Emulation::RolandGs:
        for (const auto& kit : kGsDrumKits)
            if (kit.program == program)
                return kit.name;
        return kGsDrumKits[0].name;
    case Emulation::Mt32:
        return "MT-32 Rhythm Set";
    case Emulation::UserSynth:
        return {};
    }
    return {};
}

} // namespace card
