// Any bytes as a SoundFont bank: the header reader either refuses them with a reason or gives
// headers that keep its promises, and never reads outside the bytes.
#include "card/soundfont.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    card::MemorySoundFontSource source(data, size);
    const card::SoundFontReadResult result = card::ReadSoundFontHeaders(source);
    if (!result.headers) {
        if (result.reason.empty())
            std::abort();
        return 0;
    }
    const card::SoundFontHeaders& h = *result.headers;
    if (h.presets.empty() || h.description.size() > card::kMaxDescription || h.sample_bytes > size)
        std::abort();
    for (const auto& preset : h.presets)
        if (preset.name.size() > 20)
            std::abort();
    return 0;
}
