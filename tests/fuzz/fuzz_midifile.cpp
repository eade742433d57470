// Any bytes as a standard MIDI file: the reader either refuses them with a reason or gives a
// song that keeps its promises, and never reads outside the bytes.
#include "platform/windows/midifile.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    platform::MidiSong song;
    const platform::MidiFileResult result = platform::ReadMidiFile({data, size}, song);
    if (!result) {
        if (result.reason.empty() || !song.events.empty() || !song.long_data.empty())
            std::abort();
        return 0;
    }
    if (song.length_us < 0 || song.length_us > platform::kMaxMidiFileLengthUs ||
        song.long_data.size() > size + size)
        std::abort();
    std::int64_t last = 0;
    for (const platform::MidiFileEvent& e : song.events) {
        if (e.time_us < last || e.time_us > song.length_us)
            std::abort();
        last = e.time_us;
        if (e.long_size > 0) {
            if (e.message > song.long_data.size() ||
                e.long_size > song.long_data.size() - e.message)
                std::abort();
        } else {
            const std::uint32_t status = e.message & 0xFF;
            const std::uint32_t data1 = (e.message >> 8) & 0xFF;
            const std::uint32_t data2 = (e.message >> 16) & 0xFF;
            if (status < 0x80 || status >= 0xF0 || data1 >= 0x80 || data2 >= 0x80 ||
                (e.message >> 24) != 0)
                std::abort();
        }
    }
    return 0;
}
