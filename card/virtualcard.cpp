#include "card/virtualcard.h"

#include "access/effectsengine.h"
#include "card/mappedfile.h"
#include "card/monotonicclock.h"
#include "card/relaxedfield.h"
#include "platform/windows/windir.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <type_traits>
#include <vector>

namespace card {

namespace {

constexpr std::array<std::uint8_t, 256> MakeMixerResetValues() {
    std::array<std::uint8_t, 256> r{};
    // SB16 mixer reset values. The older stereo registers keep their own bytes here.
    r[0x04] = 0xCC; // voice, left and right nibbles
    r[0x22] = 0xCC; // master
    r[0x26] = 0xCC; // MIDI
    for (int reg = 0x30; reg <= 0x35; ++reg)
        r[reg] = 0xC0; // master, voice, MIDI left/right: level 24 of 31
    r[0x3C] = 0x1F;    // output switches: line, CD and microphone on
    r[0x3D] = 0x15;    // input switches left: line L, CD L, microphone
    r[0x3E] = 0x0B;    // input switches right: line R, CD R, microphone
    for (int reg = 0x44; reg <= 0x47; ++reg)
        r[reg] = 0x80; // treble and bass left/right: flat (8 of 15)
    // Resource registers of a card at IRQ 5, DMA 1 and high DMA 5.
    r[0x80] = 0x02;
    r[0x81] = 0x22;
    return r;
}

// Writing any value to mixer register 0 resets the mixing registers; the resource registers
// from 0x80 up keep the card's set-up.
constexpr int kMixerResetRegister = 0x00;
constexpr int kMixerResetCount = 0x80;

// The shared record. Every field is touched with atomic loads and stores: other processes use
// the same bytes at the same time.
struct CardState {
    MappedHeader header;
    std::uint64_t power_on_ns; // CLOCK_MONOTONIC at power-on; the sample counter counts from it
    std::uint16_t pointer;     // the EMU8000 pointer register
    std::uint8_t mixer_index;
    std::uint8_t reserved;
    std::uint32_t changes; // moved by every write through the bus and every power cycle
    std::uint8_t mixer[256];
    std::uint16_t emu[4][65536]; // by data port, then pointer value
};
static_assert(std::is_trivially_copyable_v<CardState>);
static_assert(sizeof(CardState) % 8 == 0);
static_assert(sizeof(CardState) == sizeof(MappedHeader) + 8 + 8 + 256 + 4 * 65536 * 2);

std::uint16_t SampleCounter(const CardState& s) {
    const std::uint64_t now = MonotonicNowNs();
    const std::uint64_t start = LoadRelaxed(s.power_on_ns);
    // A record from before a reboot has a start in the future: count from the boot.
    const std::uint64_t elapsed = now >= start ? now - start : now;
    const std::uint64_t samples = elapsed / 1'000'000'000u * kSampleRateHz +
                                  elapsed % 1'000'000'000u * kSampleRateHz / 1'000'000'000u;
    return static_cast<std::uint16_t>(samples);
}

void ResetMixer(CardState& s) {
    for (int reg = 0; reg < kMixerResetCount; ++reg)
        StoreRelaxed(s.mixer[reg], kMixerResetValues[reg]);
}

void PowerOn(void* record);

// The card of one Windows directory, known by the $WINDIR it was made for.
struct Mapping {
    bool env_set = false;
    std::string env;
    std::unique_ptr<MappedFile> file; // null when the state file could not be mapped
    CardState* state = nullptr;
    std::filesystem::path path;
    std::string error;

    bool Matches(const char* windir) const { return windir ? env_set && env == windir : !env_set; }
};

std::atomic<Mapping*> g_current{nullptr};
std::mutex g_remap;
// Mappings are never unmapped: another thread may still be in the middle of an access.
std::vector<std::unique_ptr<Mapping>>& AllMappings() {
    static auto* all = new std::vector<std::unique_ptr<Mapping>>();
    return *all;
}
// The mapping whose lock this thread holds ("interrupts disabled"); it stays in use until the
// lock is released, whatever happens to $WINDIR meanwhile.
thread_local Mapping* t_locked = nullptr;

Mapping* Remap(const char* windir) {
    std::lock_guard<std::mutex> guard(g_remap);
    Mapping* current = g_current.load(std::memory_order_acquire);
    if (current && current->Matches(windir))
        return current;
    auto m = std::make_unique<Mapping>();
    m->env_set = windir != nullptr;
    if (windir)
        m->env = windir;
    try {
        m->path = platform::WindowsDirectory() / kStateFileName;
        m->file =
            std::make_unique<MappedFile>(m->path, kStateMagic, kStateLayoutVersion,
                                         static_cast<std::uint32_t>(sizeof(CardState)), &PowerOn);
        m->state = static_cast<CardState*>(m->file->record());
    } catch (const std::exception& e) {
        m->error = e.what();
    }
    Mapping* result = m.get();
    AllMappings().push_back(std::move(m));
    g_current.store(result, std::memory_order_release);
    return result;
}

Mapping* Current() {
    if (t_locked)
        return t_locked;
    const char* windir = std::getenv("WINDIR");
    Mapping* m = g_current.load(std::memory_order_acquire);
    if (m && m->Matches(windir))
        return m;
    return Remap(windir);
}

CardState* State() {
    return Current()->state;
}

int EmuDataIndex(std::uint16_t port) {
    for (int i = 0; i < static_cast<int>(kEmuDataPorts.size()); ++i)
        if (kEmuDataPorts[i] == port)
            return i;
    return -1;
}

bool IsEmuPort(std::uint16_t port) {
    return port == kEmuPointerPort || EmuDataIndex(port) >= 0;
}

std::uint16_t EmuRead(CardState& s, std::uint16_t port) {
    if (port == kEmuPointerPort)
        return LoadRelaxed(s.pointer);
    const int data = EmuDataIndex(port);
    const std::uint16_t pointer = LoadRelaxed(s.pointer);
    if (data == 2 && pointer == kSampleCounterPointer)
        return SampleCounter(s);
    return LoadRelaxed(s.emu[data][pointer]);
}

void EmuWrite(CardState& s, std::uint16_t port, std::uint16_t value) {
    if (port == kEmuPointerPort) {
        StoreRelaxed(s.pointer, value);
        return;
    }
    // The sample counter cannot be set: a write there is kept but never read back.
    StoreRelaxed(s.emu[EmuDataIndex(port)][LoadRelaxed(s.pointer)], value);
}

} // namespace

const std::array<std::uint8_t, 256> kMixerResetValues = MakeMixerResetValues();

namespace {

// The eight-bit devices: the mixer.
std::uint8_t ByteIn(CardState& s, std::uint16_t port) {
    if (port == kMixerIndexPort)
        return LoadRelaxed(s.mixer_index);
    if (port == kMixerDataPort)
        return LoadRelaxed(s.mixer[LoadRelaxed(s.mixer_index)]);
    return 0xFF;
}

void ByteOut(CardState& s, std::uint16_t port, std::uint8_t value) {
    if (port == kMixerIndexPort) {
        StoreRelaxed(s.mixer_index, value);
    } else if (port == kMixerDataPort) {
        const std::uint8_t index = LoadRelaxed(s.mixer_index);
        if (index == kMixerResetRegister)
            ResetMixer(s);
        else
            StoreRelaxed(s.mixer[index], value);
    }
}

// The ports as one record decodes them.
std::uint8_t RecordIn8(CardState& s, std::uint16_t port) {
    // A byte read of a 16-bit EMU8000 port sees its low byte.
    if (IsEmuPort(port))
        return static_cast<std::uint8_t>(EmuRead(s, port));
    return ByteIn(s, port);
}

void RecordOut8(CardState& s, std::uint16_t port, std::uint8_t value) {
    if (IsEmuPort(port)) {
        // A byte write of a 16-bit EMU8000 port sets its low byte.
        const std::uint16_t old = EmuRead(s, port);
        EmuWrite(s, port, static_cast<std::uint16_t>((old & 0xFF00) | value));
        return;
    }
    ByteOut(s, port, value);
}

std::uint16_t RecordIn16(CardState& s, std::uint16_t port) {
    if (IsEmuPort(port))
        return EmuRead(s, port);
    // Eight-bit devices see a 16-bit access as two byte cycles, low port first.
    const std::uint8_t low = ByteIn(s, port);
    const std::uint8_t high = ByteIn(s, static_cast<std::uint16_t>(port + 1));
    return static_cast<std::uint16_t>(low | (high << 8));
}

void RecordOut16(CardState& s, std::uint16_t port, std::uint16_t value) {
    if (IsEmuPort(port)) {
        EmuWrite(s, port, value);
        return;
    }
    ByteOut(s, port, static_cast<std::uint8_t>(value & 0xFF));
    ByteOut(s, static_cast<std::uint16_t>(port + 1), static_cast<std::uint8_t>(value >> 8));
}

// The ports of one record, before anyone else can reach it: what the card's power-on writes
// through. No lock: the record is being made, or renewed under its lock.
class RecordBus final : public platform::PortBus {
public:
    explicit RecordBus(CardState& s) : s_(s) {}
    std::uint8_t In8(std::uint16_t port) override { return RecordIn8(s_, port); }
    void Out8(std::uint16_t port, std::uint8_t value) override { RecordOut8(s_, port, value); }
    std::uint16_t In16(std::uint16_t port) override { return RecordIn16(s_, port); }
    void Out16(std::uint16_t port, std::uint16_t value) override { RecordOut16(s_, port, value); }
    void DisableInterrupts() override {}
    void EnableInterrupts() override {}

private:
    CardState& s_;
};

void PowerOn(void* record) {
    auto& s = *static_cast<CardState*>(record);
    // The rest of the record is zero: EMU registers, pointer, mixer index.
    for (int reg = 0; reg < 256; ++reg)
        s.mixer[reg] = kMixerResetValues[reg];
    s.power_on_ns = MonotonicNowNs();
    // A powered-on card has been initialised by its driver (its reset waits on the counter
    // that has just started).
    RecordBus bus(s);
    awe::CardPorts ports(bus);
    ports.SetEmuBasePort(static_cast<std::uint16_t>(kBasePort + 0x400));
    awe::EffectsEngine engine(ports);
    engine.Initialise();
}

// The registers of a card just powered on, for a card that cannot be reached. Never freed:
// another thread may still be reading it at exit.
const CardState& PowerOnImage() {
    static const CardState* image = [] {
        auto* s = new CardState();
        PowerOn(s);
        return s;
    }();
    return *image;
}

} // namespace

std::uint8_t In8(std::uint16_t port) {
    CardState* s = State();
    return s ? RecordIn8(*s, port) : 0xFF;
}

// After the write: a reader that sees the count moved sees the write too.
void CountChange(CardState& s) {
    __atomic_fetch_add(&s.changes, 1u, __ATOMIC_RELEASE);
}

void Out8(std::uint16_t port, std::uint8_t value) {
    if (CardState* s = State()) {
        RecordOut8(*s, port, value);
        CountChange(*s);
    }
}

std::uint16_t In16(std::uint16_t port) {
    CardState* s = State();
    return s ? RecordIn16(*s, port) : 0xFFFF;
}

void Out16(std::uint16_t port, std::uint16_t value) {
    if (CardState* s = State()) {
        RecordOut16(*s, port, value);
        CountChange(*s);
    }
}

void DisableInterrupts() {
    if (t_locked)
        return;
    Mapping* m = Current();
    // A lock held for seconds belongs to a stopped or hung process: the access goes ahead
    // without it rather than hang this one; StateError() says so.
    if (!m->file || !m->file->Lock())
        return;
    t_locked = m;
}

void EnableInterrupts() {
    if (!t_locked)
        return;
    Mapping* m = t_locked;
    t_locked = nullptr;
    m->file->Unlock();
}

RegisterPeek::RegisterPeek() : state_(State()) {}

std::uint32_t RegisterPeek::Changes() const {
    const auto* s = static_cast<const CardState*>(state_);
    return s ? __atomic_load_n(&s->changes, __ATOMIC_ACQUIRE) : 0;
}

std::uint16_t RegisterPeek::Emu(std::uint16_t pointer, std::uint16_t data_port) const {
    const int data = EmuDataIndex(data_port);
    const auto* s = static_cast<const CardState*>(state_);
    if (data < 0)
        return 0xFFFF;
    if (!s)
        return LoadRelaxed(PowerOnImage().emu[data][pointer]);
    if (data == 2 && pointer == kSampleCounterPointer)
        return SampleCounter(*s);
    return LoadRelaxed(s->emu[data][pointer]);
}

std::uint8_t RegisterPeek::Mixer(std::uint8_t reg) const {
    const auto* s = static_cast<const CardState*>(state_);
    return s ? LoadRelaxed(s->mixer[reg]) : kMixerResetValues[reg];
}

std::uint16_t PeekEmuRegister(std::uint16_t pointer, std::uint16_t data_port) {
    return RegisterPeek().Emu(pointer, data_port);
}

std::uint8_t PeekMixerRegister(std::uint8_t reg) {
    return RegisterPeek().Mixer(reg);
}

void PowerCycle() {
    EnableInterrupts();
    Mapping* m = Current();
    if (!m->file)
        return;
    // Renewing zeroes the count: it goes on from where it was, so a follower sees it move.
    const std::uint32_t before = __atomic_load_n(&m->state->changes, __ATOMIC_RELAXED);
    m->file->Renew();
    const std::uint32_t step = before + 1 == 0 ? 2 : 1;
    __atomic_fetch_add(&m->state->changes, before + step, __ATOMIC_RELEASE);
}

std::filesystem::path StatePath() {
    return Current()->path;
}

std::string VirtualStateError() {
    Mapping* m = Current();
    if (!m->file)
        return m->error;
    if (t_locked == m)
        return {};
    if (!m->file->Lock())
        return m->file->LockError();
    m->file->Unlock();
    return {};
}

} // namespace card
