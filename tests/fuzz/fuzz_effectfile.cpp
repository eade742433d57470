// Any bytes as an imported effect file and as variation records: the reader never reads past
// the bytes, what it takes in survives the export's SysEx unchanged, and a record's name never
// exceeds its 20-byte field.
#include "effects/effectfiles.h"
#include "effects/variationfile.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <variant>

namespace {

void CheckRecords(std::span<const std::uint8_t> bytes) {
    if (bytes.size() >= sizeof(effects::ReverbRecord)) {
        const auto record = bytes.first(sizeof(effects::ReverbRecord));
        const auto reverb = effects::DecodeReverb(record);
        if (!reverb || reverb->name.size() > effects::kNameBytes ||
            effects::DecodeReverb(effects::EncodeReverb(*reverb)) != reverb)
            std::abort();
    }
    if (bytes.size() >= sizeof(effects::ChorusRecord)) {
        const auto record = bytes.first(sizeof(effects::ChorusRecord));
        const auto chorus = effects::DecodeChorus(record);
        if (!chorus || chorus->name.size() > effects::kNameBytes ||
            effects::DecodeChorus(effects::EncodeChorus(*chorus)) != chorus)
            std::abort();
    }
    if (effects::RecordName(bytes).size() > effects::kNameBytes)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    CheckRecords(bytes);
    const effects::EffectImport imported = effects::ParseEffectFile(bytes);
    // The import reads only the head of a file; the same bytes as the head of a longer one.
    const auto head = bytes.first(std::min(size, effects::kEffectHeadBytes));
    const effects::EffectImport from_head = effects::ParseEffectFile(head, size + 1);
    // FXWorkShop values lie within the head whatever follows it.
    if (std::holds_alternative<effects::ReverbImport>(imported) ||
        std::holds_alternative<effects::ChorusImport>(imported)) {
        if (bytes[0] != sysex::kSysExStart && from_head != imported)
            std::abort();
    }
    if (const auto* reverb = std::get_if<effects::ReverbImport>(&imported)) {
        const auto message = effects::ReverbSysex(reverb->words);
        const auto back = effects::ParseEffectFile(message);
        const auto* again = std::get_if<effects::ReverbImport>(&back);
        if (message.size() != 73 || !again || again->words != reverb->words)
            std::abort();
    } else if (const auto* chorus = std::get_if<effects::ChorusImport>(&imported)) {
        if (!chorus->from_sysex && (chorus->dwords[0] > 0xFFFF || chorus->dwords[1] > 0xFFFF))
            std::abort();
        const auto message = effects::ChorusSysex(chorus->words, chorus->dwords);
        const auto back = effects::ParseEffectFile(message);
        const auto* again = std::get_if<effects::ChorusImport>(&back);
        if (message.size() != 25 || !again || again->words != chorus->words ||
            again->dwords != chorus->dwords)
            std::abort();
    }
    return 0;
}
