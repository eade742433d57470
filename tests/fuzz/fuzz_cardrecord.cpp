// Any bytes as the card's shared records found on disk (the manager's and the synthesizer's),
// over a header that is valid or itself fuzzed, whole or cut short: a record is taken or
// renewed, never trusted beyond its fields' bounds, and nothing reads past it.
#include "card/managerstate.h"
#include "card/mappedfile.h"
#include "card/soundfont.h"
#include "card/synth.h"
#include "tests/fuzz/fuzzfiles.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr const char* kRecords[] = {"awe32-manager.state", "awe32-synth.state"};

struct Place {
    fs::path dir;
    std::vector<std::vector<std::uint8_t>> templates; // a valid record of each kind
};

std::vector<std::uint8_t> ReadAll(const fs::path& path) {
    std::vector<std::uint8_t> bytes(fs::file_size(path));
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr || std::fread(bytes.data(), 1, bytes.size(), f) != bytes.size())
        std::abort();
    std::fclose(f);
    return bytes;
}

void Touch() {
    card::SoundMemoryInfo info;
    card::ReadSoundMemory(info);
    card::ReadSynthStatus();
}

// Two Windows directories taken in turn: the records of the one not in use are not mapped, so
// they can be rewritten whole.
Place* Places() {
    static Place places[2];
    static bool ready = false;
    if (!ready) {
        for (Place& place : places) {
            place.dir = fuzzfiles::TempFolder("fuzz-cardrecord");
            setenv("WINDIR", place.dir.c_str(), 1);
            Touch();
            for (const char* record : kRecords)
                place.templates.push_back(ReadAll(place.dir / record));
        }
        ready = true;
    }
    return places;
}

void CheckManager() {
    card::SoundMemoryInfo info;
    if (card::ReadSoundMemory(info) == card::ManagerResult::Ok &&
        (info.free_words > info.total_words || info.total_words > card::kMaxSoundMemoryWords))
        std::abort();
    const card::ManagerStatus status = card::ReadManagerStatus();
    if (status.banks.size() > card::kUserBankCount)
        std::abort();
    for (const card::UserBankStatus& bank : status.banks)
        if (bank.file.size() > card::kMaxBankFileName ||
            bank.description.size() > card::kMaxDescription || bank.presets > 128)
            std::abort();
    std::uint16_t emulation = 0;
    if (card::GetEmulation(emulation) == card::ManagerResult::Ok && emulation > 3)
        std::abort();
    for (std::uint16_t bank : {0, 1, 2, 127})
        for (std::uint16_t program : {0, 63, 127}) {
            std::string name;
            if (card::InstrumentName(bank, program, name) == card::ManagerResult::Ok &&
                name.size() > 20)
                std::abort();
        }
}

void CheckSynth() {
    const card::SynthStatus status = card::ReadSynthStatus();
    if (status.last.size() > 32)
        std::abort();
    for (const std::string& message : status.last)
        if (message.size() > 8)
            std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    static int turn = 0;
    Place& place = Places()[turn];
    turn ^= 1;
    // First byte: bit 0 fuzzes the header too, bit 1 cuts the file to the input's length.
    const bool header_too = (data[0] & 1) != 0;
    const bool cut = (data[0] & 2) != 0;
    const std::size_t offset = header_too ? 0 : sizeof(card::MappedHeader);
    for (std::size_t r = 0; r < std::size(kRecords); ++r) {
        std::vector<std::uint8_t> bytes = place.templates[r];
        const std::size_t n = std::min(size - 1, bytes.size() - offset);
        std::memcpy(bytes.data() + offset, data + 1, n);
        if (cut)
            bytes.resize(offset + n);
        fuzzfiles::WriteBytes(place.dir / kRecords[r], bytes.data(), bytes.size());
    }
    setenv("WINDIR", place.dir.c_str(), 1);
    CheckManager();
    CheckSynth();
    return 0;
}
