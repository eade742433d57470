/*
 * Keeps the card's sound memory, user banks and emulation in one record mapped by several
 * processes. Operations that change it run a lambda through WithState, which maps the record and
 * holds the card's lock while the lambda works. PeekManagerStatus and ManagerStateFingerprint read
 * without that lock, using relaxed word loads, so they must cope with a writer at work. Free
 * memory is not stored but worked out from the loaded banks on each request. The installed size
 * also goes to a settings file, from which a new record takes its starting value.
 */
#include "card/managerstate.h"

#include "card/relaxedfield.h"

#include "card/romnames.h"
#include "card/soundfont.h"
#include "card/staterecord.h"
#include "platform/windows/inifile.h"

#include <array>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>

namespace card {

namespace {

constexpr std::size_t kNameBytes = 21; // 20 name bytes and a terminating zero

// One bank's slot, laid out in fixed-size arrays with no pointers because other processes map the
// same bytes. All zero means an empty slot, which is what ClearUserBank writes.
struct UserBankRecord {
    std::uint32_t loaded; // 1 when the bank holds a file
    std::uint32_t size_words;
    std::uint32_t preset_count;
    std::uint32_t reserved;
    char file[kMaxBankFileName + 1];
    char description[kMaxDescription + 1];
    char names[128][kNameBytes];
};
static_assert(std::is_trivially_copyable_v<UserBankRecord>);
// Pins the layout: 16 + 256 + 200 + 2688 = 3160 bytes. That is a multiple of 4, so there is no
// padding and the record can be copied and compared as 32-bit words.
static_assert(sizeof(UserBankRecord) == 16 + 256 + 200 + 128 * kNameBytes);

struct ManagerState {
    std::uint32_t total_words;
    std::uint32_t emulation;
    std::array<UserBankRecord, kUserBankCount> banks;
};
static_assert(std::is_trivially_copyable_v<ManagerState>);

struct ManagerRecord {
    MappedHeader header;
    ManagerState state;
};

constexpr char kMagic[8] = {'A', 'W', 'E', 'M', 'A', 'N', 'S', 'T'};

// The installed memory is a property of the card, like its SIMMs: it is kept in a settings file
// of its own and outlasts every power cycle and boot, while the DRAM's contents do not.
constexpr char kSettingsFile[] = "AWE32HW.INI";
constexpr char kSettingsSection[] = "Sound memory";
constexpr char kInstalledKey[] = "InstalledK";

// One K is 1024 bytes, or 512 sample words: a setting of 8192 gives 4,194,304 words. Zero is
// accepted as a card without memory. The upper limit of 28672 K also keeps the multiplication
// within 32 bits.
std::uint32_t InstalledWords() {
    long k = platform::TIniFile(kSettingsFile)
                 .ReadInteger(kSettingsSection, kInstalledKey, kDefaultSoundMemoryWords / 512);
    // A value the card cannot take falls back to the default.
    if (k < 0 || k > static_cast<long>(kMaxSoundMemoryWords / 512))
        return kDefaultSoundMemoryWords;
    return static_cast<std::uint32_t>(k) * 512;
}

// Fills in the total and the emulation. The banks are not written here, so they start empty only
// if the record arrives zero-filled.
void Initialise(void* record) {
    auto& s = static_cast<ManagerRecord*>(record)->state;
    s.total_words = InstalledWords();
    s.emulation = static_cast<std::uint32_t>(Emulation::GeneralMidi);
}

// Built on first use, and just once even when several threads arrive together, as a function-local
// static guarantees.
StateRecord& Record() {
    static StateRecord record("awe32-manager.state", kMagic, 1, sizeof(ManagerRecord), Initialise);
    return record;
}

// A bounded C string of the record, which another process may have left without its zero.
template <std::size_t N> std::string Text(const char (&field)[N]) {
    return std::string(field, strnlen(field, N));
}

// Text that is too long is cut to N - 1 bytes: a 25-byte preset name keeps its first 20. The rest
// of the field is zeroed, which ends the string, removes older text and gives equal strings equal
// bytes, as the fingerprint needs.
template <std::size_t N> void SetText(char (&field)[N], const std::string& text) {
    std::size_t length = text.size() < N - 1 ? text.size() : N - 1;
    std::memcpy(field, text.data(), length);
    std::memset(field + length, 0, N - length);
}

// Words the loaded banks take, the bank `except` left out; never above the total even when a
// damaged record says so.
std::uint64_t UsedWords(const ManagerState& s, int except = -1) {
    // Summed in 64 bits, so 128 damaged sizes near the 32-bit limit cannot wrap round to a small
    // number.
    std::uint64_t used = 0;
    for (std::size_t i = 0; i < s.banks.size(); ++i)
        if (s.banks[i].loaded && static_cast<int>(i) != except)
            used += s.banks[i].size_words;
    return used;
}

// The installed memory; a damaged record's number above what the card takes is not believed.
std::uint32_t TotalWords(const ManagerState& s) {
    return s.total_words <= kMaxSoundMemoryWords ? s.total_words : kDefaultSoundMemoryWords;
}

std::uint32_t FreeWords(const ManagerState& s) {
    std::uint64_t used = UsedWords(s);
    const std::uint32_t total = TotalWords(s);
    // Guards the unsigned subtraction: with a total of 1000 and 1200 used, the answer is 0 and not
    // a huge number.
    return used >= total ? 0 : static_cast<std::uint32_t>(total - used);
}

std::mutex g_error_mutex;
std::string g_error; // why the card was last out of reach

void SetStateError(std::string text) {
    std::lock_guard<std::mutex> guard(g_error_mutex);
    g_error = std::move(text);
}

// Runs `work` on the shared state under the card's lock; NoCard when it cannot be reached.
template <typename Work> ManagerResult WithState(Work work) {
    // Declared before the guard, so it is destroyed after it: the lock is released while the
    // mapping still exists.
    std::shared_ptr<MappedFile> file;
    std::optional<MappedLock> guard;
    try {
        file = Record().Get();
        guard.emplace(*file);
    } catch (const std::exception& e) {
        SetStateError(e.what());
        return ManagerResult::NoCard;
    }
    // Outside the try block, so an exception thrown by the work reaches the caller and is not
    // reported as NoCard. The guard's destructor still unlocks.
    return work(static_cast<ManagerRecord*>(file->record())->state);
}

} // namespace

// Returns a copy, since another thread may replace the text once the mutex is released. A later
// success does not clear the text.
std::string ManagerStateError() {
    std::lock_guard<std::mutex> guard(g_error_mutex);
    return g_error;
}

ManagerResult ReadSoundMemory(SoundMemoryInfo& info) {
    return WithState([&](ManagerState& s) {
        info.total_words = TotalWords(s);
        info.free_words = FreeWords(s);
        return ManagerResult::Ok;
    });
}

// The new slot is built in private memory and copied into the record only after the size check
// under the lock, so a refusal at any step leaves the old bank as it was. On success `reason` is
// not written.
ManagerResult LoadUserBank(std::uint16_t bank, const std::string& path, std::string* reason) {
    auto refuse = [&](ManagerResult result, const std::string& why) {
        if (reason)
            *reason = why;
        return result;
    };
    if (bank >= kUserBankCount)
        return refuse(ManagerResult::BadBank, "bank " + std::to_string(bank) + " is above 127");
    if (path.empty() || path.size() > kMaxBankFileName)
        return refuse(ManagerResult::BadName, "the file name is empty or longer than 255 bytes");

    // The file is read before the card is locked: other programs keep the card meanwhile.
    SoundFontReadResult read = ReadSoundFontHeaders(std::filesystem::path(path));
    if (!read.headers)
        return refuse(ManagerResult::BadFile, read.reason);
    const SoundFontHeaders& headers = *read.headers;

    auto fresh = std::make_unique<UserBankRecord>();
    std::memset(fresh.get(), 0, sizeof *fresh);
    fresh->loaded = 1;
    // An odd byte count rounds up to a whole word: 5 bytes take 3 words.
    std::uint64_t words = headers.sample_bytes / 2 + headers.sample_bytes % 2;
    SetText(fresh->file, path);
    SetText(fresh->description, headers.description);
    std::array<bool, 128> taken{};
    for (const auto& preset : headers.presets) {
        // The first preset of a program wins, as in a synthesizer that searches in file order.
        if (preset.bank != 0 || preset.program > 127 || taken[preset.program])
            continue;
        // Marks the program as filled even if its name is empty, so duplicates neither replace it
        // nor count twice. Presets (bank 0, program 5, "A"), (0, 5, "B") and (1, 7, "C") leave "A"
        // at program 5 and a count of 1.
        taken[preset.program] = true;
        SetText(fresh->names[preset.program], preset.name);
        fresh->preset_count += 1;
    }

    std::string why;
    ManagerResult result = WithState([&](ManagerState& s) {
        // Replacing a bank frees its old contents first.
        std::uint64_t used = UsedWords(s, bank);
        std::uint64_t free = used >= TotalWords(s) ? 0 : TotalWords(s) - used;
        if (words > free) {
            why = "the bank's samples take " + std::to_string(words / 512) + " K, " +
                  std::to_string(free / 512) + " K of sound memory are free";
            return ManagerResult::NoMemory;
        }
        // The narrowing loses nothing: words is at most free, which is at most
        // kMaxSoundMemoryWords.
        fresh->size_words = static_cast<std::uint32_t>(words);
        s.banks[bank] = *fresh;
        return ManagerResult::Ok;
    });
    // With NoCard the lambda never ran and `why` is still empty, so that case gets its own text.
    if (result != ManagerResult::Ok)
        return refuse(result, result == ManagerResult::NoCard ? "the card cannot be reached" : why);
    return result;
}

ManagerResult ClearUserBank(std::uint16_t bank) {
    if (bank >= kUserBankCount)
        return ManagerResult::BadBank;
    return WithState([&](ManagerState& s) {
        // Zeroing `loaded` and the size gives the memory back, since free space is computed from
        // the slots. Clearing an empty bank succeeds too.
        std::memset(&s.banks[bank], 0, sizeof s.banks[bank]);
        return ManagerResult::Ok;
    });
}

ManagerResult UserBankDescription(std::uint16_t bank, std::string& text) {
    if (bank >= kUserBankCount)
        return ManagerResult::BadBank;
    return WithState([&](ManagerState& s) {
        const auto& b = s.banks[bank];
        text = b.loaded ? Text(b.description) : std::string();
        return ManagerResult::Ok;
    });
}

ManagerResult InstrumentName(std::uint16_t bank, std::uint16_t program, std::string& name) {
    if (bank >= kUserBankCount)
        return ManagerResult::BadBank;
    if (program > 127)
        return ManagerResult::BadProgram;
    return WithState([&](ManagerState& s) {
        const auto& b = s.banks[bank];
        name = b.loaded ? Text(b.names[program]) : std::string();
        // An empty name covers three cases: the bank is not loaded, it has no preset for this
        // program, or the preset has no name. The emulation is checked before the cast, so a
        // damaged value leaves the name empty.
        if (name.empty() && s.emulation < kEmulationCount)
            name = RomInstrumentName(static_cast<Emulation>(s.emulation), bank, program);
        return ManagerResult::Ok;
    });
}

ManagerResult GetEmulation(std::uint16_t& index) {
    return WithState([&](ManagerState& s) {
        // A damaged record falls back to the power-on emulation.
        index = s.emulation < kEmulationCount ? static_cast<std::uint16_t>(s.emulation) : 0;
        return ManagerResult::Ok;
    });
}

ManagerResult SetEmulation(std::uint16_t index) {
    if (index >= kEmulationCount)
        return ManagerResult::BadEmulation;
    return WithState([&](ManagerState& s) {
        s.emulation = index;
        return ManagerResult::Ok;
    });
}

namespace {

// The status a record holds, with the installed memory as the caller reads it.
ManagerStatus StatusOf(const ManagerState& s, std::uint32_t total_words) {
    ManagerStatus status;
    status.memory.total_words = total_words;
    status.memory.free_words = FreeWords(s);
    status.emulation = s.emulation < kEmulationCount ? static_cast<std::uint16_t>(s.emulation) : 0;
    for (std::uint16_t i = 0; i < kUserBankCount; ++i) {
        const auto& b = s.banks[i];
        if (!b.loaded)
            continue;
        UserBankStatus bank;
        bank.bank = i;
        bank.file = Text(b.file);
        bank.description = Text(b.description);
        bank.presets = b.preset_count <= 128 ? b.preset_count : 128;
        bank.size_words = b.size_words;
        bank.names.reserve(128);
        for (const auto& name : b.names)
            bank.names.push_back(Text(name));
        status.banks.push_back(std::move(bank));
    }
    return status;
}

} // namespace

ManagerStatus ReadManagerStatus() {
    ManagerStatus status;
    // The result is dropped: when the card cannot be reached the caller gets the default status,
    // with zero memory and no banks, and ManagerStateError holds the reason.
    WithState([&](ManagerState& s) {
        status = StatusOf(s, TotalWords(s));
        return ManagerResult::Ok;
    });
    return status;
}

namespace {

// The record's bytes, copied with relaxed loads: another process may be writing them.
void CopyRelaxed(const ManagerState& from, ManagerState& to) {
    const auto* src = reinterpret_cast<const std::uint32_t*>(&from);
    auto* dst = reinterpret_cast<std::uint32_t*>(&to);
    static_assert(sizeof(ManagerState) % 4 == 0);
    // Word-sized loads do not make the whole copy consistent: it may mix the states before and
    // after a write. PeekManagerStatus therefore compares two copies.
    for (std::size_t i = 0; i < sizeof(ManagerState) / 4; ++i)
        dst[i] = LoadRelaxed(src[i]);
}

// Gives access without the lock, for readers that use relaxed loads. A failure returns null and,
// unlike in WithState, leaves the text of ManagerStateError alone.
const ManagerState* SharedState() {
    try {
        return &static_cast<ManagerRecord*>(Record().Get()->record())->state;
    } catch (const std::exception&) {
        return nullptr;
    }
}

} // namespace

std::uint64_t ManagerStateFingerprint() {
    const ManagerState* s = SharedState();
    if (!s)
        return 0;
    // FNV-1a over what a player depends on: the emulation and each bank's contents.
    std::uint64_t hash = 1469598103934665603ull;
    auto mix = [&](std::uint32_t v) {
        hash ^= v;
        hash *= 1099511628211ull;
    };
    mix(LoadRelaxed(s->emulation));
    for (const auto& bank : s->banks) {
        mix(LoadRelaxed(bank.loaded));
        mix(LoadRelaxed(bank.size_words));
        mix(LoadRelaxed(bank.preset_count));
        // The path is hashed as 64 whole words, including the bytes after its end. This gives a
        // stable number because SetText and ClearUserBank zero those bytes.
        const auto* file = reinterpret_cast<const std::uint32_t*>(bank.file);
        for (std::size_t i = 0; i < sizeof bank.file / 4; ++i)
            mix(LoadRelaxed(file[i]));
    }
    return hash;
}

ManagerStatus PeekManagerStatus() {
    ManagerStatus status;
    const ManagerState* shared = SharedState();
    if (!shared)
        return status;
    // On the heap because each copy is about 404 KB, too much to put two on a thread's stack.
    auto first = std::make_unique<ManagerState>();
    auto second = std::make_unique<ManagerState>();
    CopyRelaxed(*shared, *first);
    for (int attempt = 0; attempt < 20; ++attempt) {
        CopyRelaxed(*shared, *second);
        if (std::memcmp(first.get(), second.get(), sizeof(ManagerState)) == 0)
            break;
        // Keeps the newer copy as the one to compare next. If the copies read A, B, B, the first
        // comparison fails, B moves to `first`, and the second succeeds. After 20 failures the
        // latest copy is used as it is.
        std::swap(first, second);
    }
    return StatusOf(*first, first->total_words);
}

bool SetSoundMemoryTotal(std::uint32_t total_words, std::string* reason) {
    std::string why;
    ManagerResult result = WithState([&](ManagerState& s) {
        std::uint64_t used = UsedWords(s);
        if (total_words > kMaxSoundMemoryWords) {
            why = "the card takes at most " + std::to_string(kMaxSoundMemoryWords / 512) + " K";
            return ManagerResult::NoMemory;
        }
        // A total equal to what is used is allowed and leaves 0 words free.
        if (total_words < used) {
            // Rounds up so that the message does not understate the need: 513 words are reported
            // as 2 K.
            why = "the loaded user banks take " + std::to_string((used + 511) / 512) +
                  " K; clear them first";
            return ManagerResult::NoMemory;
        }
        s.total_words = total_words;
        return ManagerResult::Ok;
    });
    if (result == ManagerResult::NoCard)
        why = "the card cannot be reached";
    // Saved only once the record has accepted the value, so a refused size never reaches the
    // settings file.
    if (result == ManagerResult::Ok)
        platform::TIniFile(kSettingsFile)
            .WriteInteger(kSettingsSection, kInstalledKey, static_cast<long>(total_words / 512));
    // Written on success too, when the text is empty.
    if (reason)
        *reason = why;
    return result == ManagerResult::Ok;
}

void ResetManagerState() {
    WithState([&](ManagerState& s) {
        // Read before the record is wiped, as the memset erases it too. A damaged total is
        // replaced by the default here.
        std::uint32_t total = TotalWords(s);
        std::memset(&s, 0, sizeof s);
        s.total_words = total;
        s.emulation = static_cast<std::uint32_t>(Emulation::GeneralMidi);
        return ManagerResult::Ok;
    });
}

} // namespace card
