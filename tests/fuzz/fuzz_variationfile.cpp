// Any bytes as REVERB.DAT and as CHORUS.DAT, read from a file as the effects manager reads them:
// whole records only, each name within its field, each record decodes, and deleting one keeps
// the others in order.
#include "effects/variationfile.h"
#include "tests/fuzz/fuzzfiles.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>
#include <vector>

namespace {

// Made on the first call and kept for the process, so every input reuses one folder; the file in
// it is rewritten on each check.
const std::filesystem::path& Dir() {
    static const std::filesystem::path dir = fuzzfiles::TempFolder("fuzz-variations");
    return dir;
}

void Check(effects::VariationKind kind, const std::uint8_t* data, std::size_t size) {
    const std::filesystem::path path = Dir() / effects::VariationFileName(kind);
    fuzzfiles::WriteBytes(path, data, size);
    const effects::VariationFile file(path, kind);
    const int count = file.Count();
    const auto names = file.Names();
    // Integer division drops an incomplete record at the end: bytes for two and a half records
    // must count as 2, and bytes for less than one as 0.
    if (count != static_cast<int>(size / effects::RecordSize(kind)) ||
        names.size() != static_cast<std::size_t>(count))
        std::abort();
    for (int k = 0; k < count; ++k) {
        const auto record = file.Read(k);
        if (!record || names[k].size() > effects::kNameBytes ||
            effects::RecordName(*record) != names[k])
            std::abort();
        const bool decodes = kind == effects::VariationKind::Reverb
                                 ? effects::DecodeReverb(*record).has_value()
                                 : effects::DecodeChorus(*record).has_value();
        if (!decodes)
            std::abort();
    }
    if (count == 0)
        return;
    // A count above zero means at least one whole record, so data[0] exists. The input's first
    // byte picks the victim: with 3 records and a first byte of 7, 7 % 3 = 1 deletes the second.
    const int k = static_cast<int>(data[0]) % count;
    if (!file.Delete(k, Dir() / "Temp.tmp") || file.Count() != count - 1)
        std::abort();
    // Compared with the names read before the deletion, less entry k, so a reordered or wrongly
    // removed record shows.
    auto after = file.Names();
    auto expected = names;
    expected.erase(expected.begin() + k);
    if (after != expected)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The record size depends on the kind, so the same bytes may split into different counts.
    Check(effects::VariationKind::Reverb, data, size);
    Check(effects::VariationKind::Chorus, data, size);
    return 0;
}
