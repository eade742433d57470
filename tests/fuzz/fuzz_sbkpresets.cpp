// Any bytes as a bank file for the bank information dialog: the preset list reader follows the
// chunk sizes it finds wherever they point, but never past the end of the bytes, and lists no
// more records than the bytes can hold.
#include "banks/sbkpresets.h"

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    const auto list = banks::ReadSbkPresets(in);
    if (!list)
        return 0;
    if (list->file_bytes != size || list->presets.size() > size / banks::kPresetRecordBytes + 1)
        std::abort();
    for (const auto& preset : list->presets)
        if (preset.name.size() > banks::kPresetNameBytes ||
            preset.name.find('\0') != std::string::npos)
            std::abort();
    return 0;
}
