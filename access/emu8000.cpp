/*
 * Reaches the EMU8000's registers by writing a register number to the pointer port and then moving
 * the value through a data port. Four small read and write functions do this, and the sample wait,
 * the array sender and the two block writers are built on them. The equalizer is worked out apart
 * from the chip: EncodeEqualizer picks twelve words from the tables, WithEqualizer puts them into
 * a copy of an initialisation array, and EmuSendInitArray writes that array out. The register
 * tables and the preset tables are matched by position, so their orders must change together.
 */
#include "access/emu8000.h"

#include <algorithm>
#include <chrono>

namespace awe {

namespace {

// Tables give data ports as addressed at the standard base; the chip may sit elsewhere.
std::uint16_t PointerPort(const CardPorts& ports) {
    // At the standard base 0x620 this is 0xE22.
    return static_cast<std::uint16_t>(ports.EmuBasePort() + 0x802);
}
std::uint16_t DataPort(const CardPorts& ports, std::uint16_t standard_port) {
    // The distance from the standard base is kept: with the base at 0x640, 0xA20 becomes 0xA40 and
    // 0xA22 becomes 0xA42.
    return static_cast<std::uint16_t>(ports.EmuBasePort() + (standard_port - kDefaultEmuBasePort));
}

// The chip's free-running sample counter: register 1, channel 27, on data port 2.
constexpr std::uint16_t kSampleCounterPointer = 0x3B;

// 4,410 sample periods.
constexpr std::chrono::milliseconds kStoppedCounter{100};

constexpr InitArray MakeBaseInitArray() {
    InitArray a{};
    for (int r = 0; r < 4; ++r)
        for (int m = 0; m < 16; ++m) {
            // Even entries climb by 0x0400 through all four rows, from 0x03FF to 0x03FF + 0x0400 *
            // 63 = 0xFFFF, which just fits 16 bits.
            a[32 * r + 2 * m] = static_cast<std::uint16_t>(0x03FF + 0x0400 * (16 * r + m));
            // Odd entries run from 0x0030 to 0x0F30 and start again in each row. Their top bit is
            // clear, so sending the array with mark_odd changes each of them.
            a[32 * r + 2 * m + 1] = static_cast<std::uint16_t>(0x0030 + 0x0100 * m);
        }
    return a;
}

// b0 and b1 go into the array as they are; b2 enters the two sums, where it is added to the
// treble's t8.
struct BassWords {
    std::uint16_t b0, b1, b2;
};
struct TrebleWords {
    std::array<std::uint16_t, 8> t; // t0..t7 go into the array as they are
    std::uint16_t t8;               // only enters the two sums
};

// Indexed by bass setting. Row 5, the flat one, holds the words already in kEqInitArrayAtLoad, so
// applying it to that array changes nothing on the bass side; an edit to either must be made in
// both.
constexpr std::array<BassWords, kEqualizerSettings> kBassTable{{
    {0xD26A, 0xD36A, 0x0000},
    {0xD25B, 0xD35B, 0x0000},
    {0xD24C, 0xD34C, 0x0000},
    {0xD23D, 0xD33D, 0x0000},
    {0xD21F, 0xD31F, 0x0000},
    {0xC208, 0xC308, 0x0001},
    {0xC219, 0xC319, 0x0001},
    {0xC22A, 0xC32A, 0x0001},
    {0xC24C, 0xC34C, 0x0001},
    {0xC26E, 0xC36E, 0x0001},
    {0xC248, 0xC348, 0x0002},
    {0xC26A, 0xC36A, 0x0002},
}};

// Indexed by treble setting. Settings 0..4 differ from one another in t1 and t3, settings 5..9 in
// t4..t7, and settings 10 and 11 keep setting 9's t4..t7 and change t0..t3.
constexpr std::array<TrebleWords, kEqualizerSettings> kTrebleTable{{
    {{0x821E, 0xC26A, 0x031E, 0xC36A, 0x021E, 0xD208, 0x831E, 0xD308}, 0x0001},
    {{0x821E, 0xC25B, 0x031E, 0xC35B, 0x021E, 0xD208, 0x831E, 0xD308}, 0x0001},
    {{0x821E, 0xC24C, 0x031E, 0xC34C, 0x021E, 0xD208, 0x831E, 0xD308}, 0x0001},
    {{0x821E, 0xC23D, 0x031E, 0xC33D, 0x021E, 0xD208, 0x831E, 0xD308}, 0x0001},
    {{0x821E, 0xC21F, 0x031E, 0xC31F, 0x021E, 0xD208, 0x831E, 0xD308}, 0x0001},
    {{0x821E, 0xD208, 0x031E, 0xD308, 0x021E, 0xD208, 0x831E, 0xD308}, 0x0002},
    {{0x821E, 0xD208, 0x031E, 0xD308, 0x021D, 0xD219, 0x831D, 0xD319}, 0x0002},
    {{0x821E, 0xD208, 0x031E, 0xD308, 0x021C, 0xD22A, 0x831C, 0xD32A}, 0x0002},
    {{0x821E, 0xD208, 0x031E, 0xD308, 0x021A, 0xD24C, 0x831A, 0xD34C}, 0x0002},
    {{0x821E, 0xD208, 0x031E, 0xD308, 0x0219, 0xD26E, 0x8319, 0xD36E}, 0x0002},
    {{0x821D, 0xD219, 0x031D, 0xD319, 0x0219, 0xD26E, 0x8319, 0xD36E}, 0x0002},
    {{0x821C, 0xD22A, 0x031C, 0xD32A, 0x0219, 0xD26E, 0x8319, 0xD36E}, 0x0002},
}};

// Flat index of an entry in a row of 32: Position(2, 17) is 81, which InitArrayAddress turns into
// pointer 0x71 on data port 1. The positions used below are all odd, and none of them falls on a
// register of the reverb or chorus tables, so an equalizer change leaves those words of the array
// alone.
constexpr int Position(int row, int entry) {
    return 32 * row + entry;
}
// Where t0..t7 go in EqInitArray.
constexpr std::array<int, 8> kTreblePositions{Position(2, 17), Position(2, 19), Position(2, 27),
                                              Position(3, 7),  Position(3, 11), Position(3, 13),
                                              Position(3, 23), Position(3, 25)};
constexpr int kBass0Position = Position(3, 1);
constexpr int kBass1Position = Position(3, 17);
constexpr int kSumLowPosition = Position(3, 21);
constexpr int kSumHighPosition = Position(3, 29);

} // namespace

// Entry i receives words[i] of a ReverbParameterBlock, so reordering this table means reordering
// all the presets. These registers all lie within the range an initialisation array covers, so
// sending such an array replaces the current reverb.
const std::array<RegisterAddress, 28> kReverbRegisters{{
    {0x43, 0xA20}, {0x45, 0xA20}, {0x7F, 0xA22}, {0x47, 0xA20}, {0x54, 0xA22}, {0x56, 0xA22},
    {0x4F, 0xA20}, {0x57, 0xA20}, {0x5F, 0xA20}, {0x47, 0xA22}, {0x4F, 0xA22}, {0x57, 0xA22},
    {0x5D, 0xA22}, {0x5F, 0xA22}, {0x61, 0xA20}, {0x63, 0xA20}, {0x49, 0xA20}, {0x4B, 0xA20},
    {0x51, 0xA20}, {0x53, 0xA20}, {0x59, 0xA20}, {0x5B, 0xA20}, {0x41, 0xA22}, {0x43, 0xA22},
    {0x49, 0xA22}, {0x4B, 0xA22}, {0x51, 0xA22}, {0x53, 0xA22},
}};

// The first three entries take the block's 16-bit words and the last four its dwords;
// WriteChorusBlock finds the dword registers by that split. An initialisation array covers the
// first three but not the last four, whose pointers lie below 0x40.
const std::array<RegisterAddress, 7> kChorusRegisters{{
    {0x69, 0xA20},
    {0x6C, 0xA20},
    {0x63, 0xA22},
    {0x29, 0xA20},
    {0x2A, 0xA20},
    {0x2D, 0xA20},
    {0x2E, 0xA20},
}};

const std::array<const char*, kReverbTypes> kReverbTypeNames{
    "Room 1", "Room 2", "Room 3", "Hall 1", "Hall 2", "Plate", "Delay", "Panning Delay"};
const std::array<const char*, kChorusTypes> kChorusTypeNames{
    "Chorus 1", "Chorus 2", "Chorus 3",    "Chorus 4",
    "Feedback", "Flanger",  "Short Delay", "Delay+Feedback"};

// By type: Room 1, Room 2, Room 3, Hall 1, Hall 2, Plate, Delay, Panning Delay.
const std::array<ReverbParameterBlock, kReverbTypes> kReverbPresets{{
    {{
        0xB488, 0xA450, 0x9550, 0x84B5, 0x383A, 0x3EB5, 0x72F4, 0x72A4, 0x7254, 0x7204,
        0x7204, 0x7204, 0x4416, 0x4516, 0xA490, 0xA590, 0x842A, 0x852A, 0x842A, 0x852A,
        0x8429, 0x8529, 0x8429, 0x8529, 0x8428, 0x8528, 0x8428, 0x8528,
    }},
    {{
        0xB488, 0xA458, 0x9558, 0x84B5, 0x383A, 0x3EB5, 0x7284, 0x7254, 0x7224, 0x7224,
        0x7254, 0x7284, 0x4448, 0x4548, 0xA440, 0xA540, 0x842A, 0x852A, 0x842A, 0x852A,
        0x8429, 0x8529, 0x8429, 0x8529, 0x8428, 0x8528, 0x8428, 0x8528,
    }},
    {{
        0xB488, 0xA460, 0x9560, 0x84B5, 0x383A, 0x3EB5, 0x7284, 0x7254, 0x7224, 0x7224,
        0x7254, 0x7284, 0x4416, 0x4516, 0xA490, 0xA590, 0x842C, 0x852C, 0x842C, 0x852C,
        0x842B, 0x852B, 0x842B, 0x852B, 0x842A, 0x852A, 0x842A, 0x852A,
    }},
    {{
        0xB488, 0xA470, 0x9570, 0x84B5, 0x383A, 0x3EB5, 0x7284, 0x7254, 0x7224, 0x7224,
        0x7254, 0x7284, 0x4448, 0x4548, 0xA440, 0xA540, 0x842B, 0x852B, 0x842B, 0x852B,
        0x842A, 0x852A, 0x842A, 0x852A, 0x8429, 0x8529, 0x8429, 0x8529,
    }},
    {{
        0xB488, 0xA470, 0x9570, 0x84B5, 0x383A, 0x3EB5, 0x7254, 0x7234, 0x7224, 0x7254,
        0x7264, 0x7294, 0x44C3, 0x45C3, 0xA404, 0xA504, 0x842A, 0x852A, 0x842A, 0x852A,
        0x8429, 0x8529, 0x8429, 0x8529, 0x8428, 0x8528, 0x8428, 0x8528,
    }},
    {{
        0xB4FF, 0xA470, 0x9570, 0x84B5, 0x383A, 0x3EB5, 0x7234, 0x7234, 0x7234, 0x7234,
        0x7234, 0x7234, 0x4448, 0x4548, 0xA440, 0xA540, 0x842A, 0x852A, 0x842A, 0x852A,
        0x8429, 0x8529, 0x8429, 0x8529, 0x8428, 0x8528, 0x8428, 0x8528,
    }},
    {{
        0xB4FF, 0xA470, 0x9500, 0x84B5, 0x333A, 0x39B5, 0x7204, 0x7204, 0x7204, 0x7204,
        0x7204, 0x72F4, 0x4400, 0x4500, 0xA4FF, 0xA5FF, 0x8420, 0x8520, 0x8420, 0x8520,
        0x8420, 0x8520, 0x8420, 0x8520, 0x8420, 0x8520, 0x8420, 0x8520,
    }},
    {{
        0xB4FF, 0xA490, 0x9590, 0x8474, 0x333A, 0x39B5, 0x7204, 0x7204, 0x7204, 0x7204,
        0x7204, 0x72F4, 0x4400, 0x4500, 0xA4FF, 0xA5FF, 0x8420, 0x8520, 0x8420, 0x8520,
        0x8420, 0x8520, 0x8420, 0x8520, 0x8420, 0x8520, 0x8420, 0x8520,
    }},
}};

// By type: Chorus 1..4, Feedback, Flanger, Short Delay, Delay+Feedback.
const std::array<ChorusParameterBlock, kChorusTypes> kChorusPresets{{
    {{0xE600, 0x03F6, 0xBC2C}, {0x00000000, 0x0000006D, 0x00008000, 0x00000000}},
    {{0xE608, 0x031A, 0xBC6E}, {0x00000000, 0x0000017C, 0x00008000, 0x00000000}},
    {{0xE610, 0x031A, 0xBC84}, {0x00000000, 0x00000083, 0x00008000, 0x00000000}},
    {{0xE620, 0x0269, 0xBC6E}, {0x00000000, 0x0000017C, 0x00008000, 0x00000000}},
    {{0xE680, 0x04D3, 0xBCA6}, {0x00000000, 0x0000005B, 0x00008000, 0x00000000}},
    {{0xE6E0, 0x044E, 0xBC37}, {0x00000000, 0x00000026, 0x00008000, 0x00000000}},
    {{0xE600, 0x0B06, 0xBC00}, {0x0006E000, 0x00000083, 0x00008000, 0x00000000}},
    {{0xE6C0, 0x0B06, 0xBC00}, {0x0006E000, 0x00000083, 0x00008000, 0x00000000}},
}};

// The function is constexpr, so the array is filled before any run-time initialisation and other
// static objects may read it at start-up.
const InitArray BaseInitArray = MakeBaseInitArray();

// The equalizer at bass 5, treble 5, as the engine expects it after power-on.
// clang-format off
const InitArray kEqInitArrayAtLoad{
    // row 0
    0x0C10, 0x8470, 0x14FE, 0xB488, 0x167F, 0xA470, 0x18E7, 0x84B5,
    0x1B6E, 0x842A, 0x1F1D, 0x852A, 0x0DA3, 0x0F7C, 0x167E, 0x7254,
    0x0000, 0x842A, 0x0001, 0x852A, 0x18E6, 0x0BAA, 0x1B6D, 0x7234,
    0x229F, 0x8429, 0x2746, 0x8529, 0x1F1C, 0x06E7, 0x229E, 0x7224,
    // row 1
    0x0DA4, 0x8429, 0x2C29, 0x8529, 0x2745, 0x07F6, 0x2C28, 0x7254,
    0x383B, 0x8428, 0x320F, 0x8528, 0x320E, 0x0F02, 0x1341, 0x7264,
    0x3EB6, 0x8428, 0x3EB9, 0x8528, 0x383A, 0x0FA9, 0x3EB5, 0x7294,
    0x3EB7, 0x8474, 0x3EBA, 0x8575, 0x3EB8, 0x44C3, 0x3EBB, 0x45C3,
    // row 2
    0x0000, 0xA404, 0x0001, 0xA504, 0x141F, 0x0671, 0x14FD, 0x0287,
    0x3EBC, 0xE610, 0x3EC8, 0x0C7B, 0x031A, 0x07E6, 0x3EC8, 0x86F7,
    0x3EC0, 0x821E, 0x3EBE, 0xD208, 0x3EBD, 0x021F, 0x3ECA, 0x0386,
    0x3EC1, 0x0C03, 0x3EC9, 0x031E, 0x3ECA, 0x8C4C, 0x3EBF, 0x0C55,
    // row 3
    0x3EC9, 0xC208, 0x3EC4, 0xBC84, 0x3EC8, 0x0EAD, 0x3EC8, 0xD308,
    0x3EC2, 0x8F7E, 0x3ECB, 0x021E, 0x3ECB, 0xD208, 0x3EC5, 0x031F,
    0x3EC6, 0xC308, 0x3EC3, 0x32FF, 0x3EC9, 0x0265, 0x3EC9, 0x831E,
    0x1342, 0xD308, 0x3EC7, 0x33FF, 0x0000, 0x8365, 0x1420, 0x9570,
};
// clang-format on

RegisterAddress InitArrayAddress(int index) {
    // Rows 0 and 1 share pointers 0x40..0x5F, rows 2 and 3 share 0x60..0x7F; within a pair the
    // even row goes to data port 1 and the odd row to data port 2. Index 117 is row 3, entry 21:
    // pointer 0x75 on data port 2. The index is not checked here.
    const int row = index / 32;
    const int entry = index % 32;
    const std::uint16_t pointer = static_cast<std::uint16_t>((row < 2 ? 0x40 : 0x60) + entry);
    return {pointer, row % 2 == 0 ? kDataPort1 : kDataPort2};
}

EqualizerWords EncodeEqualizer(int bass, int treble) {
    // Clamping keeps the table index in range, so -3 is read as 0 and 20 as 11.
    // EffectsEngine::ApplyEmuEqualizer differs: it refuses such settings before it gets here.
    const BassWords& b = kBassTable[std::clamp(bass, 0, kEqualizerSettings - 1)];
    const TrebleWords& t = kTrebleTable[std::clamp(treble, 0, kEqualizerSettings - 1)];
    EqualizerWords words{};
    for (std::size_t i = 0; i < t.t.size(); ++i)
        words[i] = {kTreblePositions[i], t.t[i]};
    words[8] = {kBass0Position, b.b0};
    words[9] = {kBass1Position, b.b1};
    // The sums are formed in 16 bits.
    const std::uint16_t sum = static_cast<std::uint16_t>(b.b2 + t.t8);
    // At bass 5 and treble 5 the sum is 1 + 2 = 3, giving 0x0265 and 0x8365, the words in the
    // array at load. The largest sum in the tables is 4, so neither addition overflows.
    words[10] = {kSumLowPosition, static_cast<std::uint16_t>(sum + 0x0262)};
    words[11] = {kSumHighPosition, static_cast<std::uint16_t>(sum + 0x8362)};
    return words;
}

// Works on its own copy, so the caller must store the result. Words are replaced, not added to,
// and each setting fills the same twelve entries; applying one setting after another therefore
// leaves nothing of the first. The indices are not checked against the array's size.
InitArray WithEqualizer(InitArray array, const EqualizerWords& words) {
    for (const EqualizerWord& w : words)
        array[w.index] = w.value;
    return array;
}

void EmuWriteWord(const CardPorts& ports, std::uint16_t pointer, std::uint16_t data_port,
                  std::uint16_t value) {
    platform::PortBus& bus = ports.Bus();
    // Held over both port writes: the pointer decides where the data goes, and a pointer write
    // slipping in between would send the value to another register.
    platform::InterruptsDisabled guard(bus);
    bus.Out16(PointerPort(ports), pointer);
    bus.Out16(DataPort(ports, data_port), value);
}

void EmuWriteDword(const CardPorts& ports, std::uint16_t pointer, std::uint16_t data_port,
                   std::uint32_t value) {
    platform::PortBus& bus = ports.Bus();
    platform::InterruptsDisabled guard(bus);
    const std::uint16_t port = DataPort(ports, data_port);
    bus.Out16(PointerPort(ports), pointer);
    // The low half goes to the data port and the high half two ports above: 0x0006E000 on data
    // port 1 at the standard base puts 0xE000 on 0xA20 and 0x0006 on 0xA22. One pointer write
    // serves both, so the guard has to cover all three.
    bus.Out16(port, static_cast<std::uint16_t>(value & 0xFFFF));
    bus.Out16(static_cast<std::uint16_t>(port + 2), static_cast<std::uint16_t>(value >> 16));
}

std::uint16_t EmuReadWord(const CardPorts& ports, std::uint16_t pointer, std::uint16_t data_port) {
    platform::PortBus& bus = ports.Bus();
    platform::InterruptsDisabled guard(bus);
    // A read moves the chip's pointer too. Nothing relies on the pointer's earlier value, because
    // each access here sets its own.
    bus.Out16(PointerPort(ports), pointer);
    return bus.In16(DataPort(ports, data_port));
}

std::uint32_t EmuReadDword(const CardPorts& ports, std::uint16_t pointer, std::uint16_t data_port) {
    platform::PortBus& bus = ports.Bus();
    platform::InterruptsDisabled guard(bus);
    const std::uint16_t port = DataPort(ports, data_port);
    bus.Out16(PointerPort(ports), pointer);
    // Read in separate statements to fix the order, low before high; inside one expression the
    // compiler could choose either order.
    const std::uint32_t low = bus.In16(port);
    const std::uint32_t high = bus.In16(static_cast<std::uint16_t>(port + 2));
    return low | (high << 16);
}

void EmuWaitSamples(const CardPorts& ports, std::uint16_t count) {
    // Polls the chip's own clock; the difference is taken modulo 2^16 so a wrap is harmless.
    const std::uint16_t start = EmuReadWord(ports, kSampleCounterPointer, kDataPort2);
    std::uint16_t last = start;
    // Timed from the counter's last movement, not from the start of the wait, so a long wait on a
    // running chip is not cut short by the 100 ms limit. The steady clock keeps changes to the
    // system time out of it.
    auto last_change = std::chrono::steady_clock::now();
    for (;;) {
        const std::uint16_t now = EmuReadWord(ports, kSampleCounterPointer, kDataPort2);
        // The cast brings the difference back to 16 bits: from 0xFFF0 to 0x0010 it is 0x0020, 32
        // samples. A count of 0 returns at the first poll.
        if (static_cast<std::uint16_t>(now - start) >= count)
            return;
        // A counter that stands still for thousands of sample periods has no chip behind it
        // (a wrong base port reads an empty bus): give up rather than hang.
        if (now != last) {
            last = now;
            last_change = std::chrono::steady_clock::now();
        } else if (std::chrono::steady_clock::now() - last_change > kStoppedCounter) {
            // The return looks the same to the caller as a completed wait, so the steps after it
            // run in either case.
            return;
        }
    }
}

void EmuSendInitArray(const CardPorts& ports, const InitArray& array, bool mark_odd) {
    for (int i = 0; i < static_cast<int>(array.size()); ++i) {
        std::uint16_t word = array[i];
        // The top bit is set in the outgoing word, not in the array, so the same array can be sent
        // marked and then plain. An odd entry that already has the bit, such as 0x8470, goes out
        // unchanged.
        if (mark_odd && i % 2 == 1)
            word |= 0x8000;
        const RegisterAddress reg = InitArrayAddress(i);
        // Each word has its own guard, so interrupts are held off for one register at a time and
        // not for all 128.
        EmuWriteWord(ports, reg.pointer, reg.data_port, word);
    }
}

void WriteReverbBlock(const CardPorts& ports, const ReverbParameterBlock& block) {
    for (std::size_t i = 0; i < kReverbRegisters.size(); ++i)
        EmuWriteWord(ports, kReverbRegisters[i].pointer, kReverbRegisters[i].data_port,
                     block.words[i]);
}

void WriteChorusBlock(const CardPorts& ports, const ChorusParameterBlock& block) {
    for (std::size_t i = 0; i < block.words.size(); ++i)
        EmuWriteWord(ports, kChorusRegisters[i].pointer, kChorusRegisters[i].data_port,
                     block.words[i]);
    for (std::size_t j = 0; j < block.dwords.size(); ++j) {
        // Skips the three word registers: dwords[0] goes to entry 3, pointer 0x29, and dwords[3]
        // to entry 6, pointer 0x2E. With Feedback, dwords[1] puts 0x0000005B into pointer 0x2A.
        const auto& reg = kChorusRegisters[block.words.size() + j];
        EmuWriteDword(ports, reg.pointer, reg.data_port, block.dwords[j]);
    }
}

} // namespace awe
