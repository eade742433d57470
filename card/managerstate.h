#pragma once
// What the card's manager library keeps about the card: sound memory, the user banks loaded into
// it and the synthesizer emulation. The state is shared by every process (a record in the
// Windows directory), so every program that opens the manager works on the same card.
//
// Sizes are in 16-bit sample words, the unit of the card's sound memory (DRAM).
#include <cstdint>
#include <string>
#include <vector>

namespace card {

// 28 MB, the most DRAM the card takes, and what it has until told otherwise.
inline constexpr std::uint32_t kMaxSoundMemoryWords = 28u * 1024u * 1024u / 2u;
inline constexpr std::uint32_t kDefaultSoundMemoryWords = kMaxSoundMemoryWords;
inline constexpr std::uint16_t kUserBankCount = 128; // bank-select values 0..127
inline constexpr std::size_t kMaxBankFileName = 255; // bytes, without the terminating zero

// Results of the manager's operations, as its entry returns them: 0 for success.
enum class ManagerResult : std::uint32_t {
    Ok = 0,
    BadHandle = 1,      // not a handle this process opened
    UnknownMessage = 2, // a message the manager does not know
    NullAddress = 3,    // a block or result address that is null
    BadBank = 4,        // bank number above 127
    BadProgram = 5,     // program number above 127
    BadEmulation = 6,   // an emulation index other than 0..3
    BadFile = 7,        // missing, not a SoundFont, damaged
    NoMemory = 8,       // the bank's samples do not fit in free sound memory
    BadName = 9,        // file name empty, unterminated in its buffer or too long
    BadMidi = 10,       // not a short MIDI message
    BufferTooSmall = 11,
    NoCard = 12, // the card's state cannot be reached
};

struct SoundMemoryInfo {
    std::uint32_t total_words = 0;
    std::uint32_t free_words = 0;
};

struct UserBankStatus {
    std::uint16_t bank = 0;
    std::string file;
    std::string description;
    unsigned presets = 0; // programs the bank holds
    std::uint32_t size_words = 0;
    std::vector<std::string> names; // program 0..127: its preset's name, empty where none
};

struct ManagerStatus {
    SoundMemoryInfo memory;
    std::uint16_t emulation = 0;
    std::vector<UserBankStatus> banks; // the loaded banks, by bank number
};

ManagerResult ReadSoundMemory(SoundMemoryInfo& info);

// Why the last operation that returned NoCard could not reach the card's state (the file and
// the system's reason); empty before any such failure.
std::string ManagerStateError();

// Loads the SoundFont bank `path` into user bank `bank`, replacing what the bank held. Its
// presets of bank 0 become the programs of the user bank; presets of the file's other banks are
// not installed (the file's whole sample chunk is loaded all the same: the presets share it).
// A file that is refused, or whose samples do not fit, changes nothing; `reason` says why.
ManagerResult LoadUserBank(std::uint16_t bank, const std::string& path,
                           std::string* reason = nullptr);
ManagerResult ClearUserBank(std::uint16_t bank);
// The bank's description (at most 199 bytes); empty for a bank that holds nothing.
ManagerResult UserBankDescription(std::uint16_t bank, std::string& text);
// The instrument of program `program` of bank `bank` (the bank-select value): the user bank's
// preset when it has one there, otherwise the ROM's under the current emulation; an empty name
// where there is no instrument.
ManagerResult InstrumentName(std::uint16_t bank, std::uint16_t program, std::string& name);

ManagerResult GetEmulation(std::uint16_t& index);
ManagerResult SetEmulation(std::uint16_t index);

ManagerStatus ReadManagerStatus();
// The same without taking the card's lock, so that the reader writes nothing to the shared
// record (the sound engine looks often, and an idle card's files stay untouched). Read until
// two copies agree; `changed_since` lets a caller skip the copy when nothing moved.
ManagerStatus PeekManagerStatus();
// A number that changes whenever the emulation or a user bank changes; read without the lock.
std::uint64_t ManagerStateFingerprint();

// Changes the card's installed sound memory, a setting of the card kept in whole K in AWE32HW.INI
// of the Windows directory ([Sound memory] InstalledK), so that it outlasts resets and reboots.
// Refused above kMaxSoundMemoryWords or below what the loaded banks take.
bool SetSoundMemoryTotal(std::uint32_t total_words, std::string* reason = nullptr);

// Power cycle: the user banks are gone (DRAM does not keep them) and the emulation is General
// MIDI again; the installed memory stays.
void ResetManagerState();

} // namespace card
