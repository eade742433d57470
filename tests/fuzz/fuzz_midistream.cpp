// Any bytes through the MIDI bridge's stream parser, as its ports deliver them: the first byte
// chooses how the rest is cut into pieces. Beyond the sanitizers it checks what must hold for
// any input: every message passed on is whole (a status and the data bytes it takes, or F0, data
// bytes and F7 within the size limit), and the pieces change nothing: the same bytes fed at
// once give the same messages and the same count of dropped ones.
#include "platform/windows/midistream.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr std::size_t kMaxSysExBytes = 64;

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "fuzz_midistream: %s\n", what);
    std::abort();
}

class Collector final : public platform::MidiStreamParser::Sink {
public:
    void Message(const std::uint8_t* bytes, std::size_t count) override {
        Check(bytes, count);
        messages.emplace_back(bytes, bytes + count);
    }
    std::vector<std::vector<std::uint8_t>> messages;

private:
    static void Check(const std::uint8_t* bytes, std::size_t count) {
        if (count == 0)
            Fail("an empty message");
        if (bytes[0] == 0xF0) {
            if (count < 2 || bytes[count - 1] != 0xF7 || count > kMaxSysExBytes)
                Fail("a SysEx not whole or over its limit");
            for (std::size_t i = 1; i + 1 < count; ++i)
                if (bytes[i] & 0x80)
                    Fail("a status byte inside a SysEx");
            return;
        }
        if (bytes[0] < 0x80 || bytes[0] == 0xF7)
            Fail("a message that starts with no status");
        if (count != 1 + static_cast<std::size_t>(platform::MidiDataBytes(bytes[0])))
            Fail("a short message of the wrong length");
        for (std::size_t i = 1; i < count; ++i)
            if (bytes[i] & 0x80)
                Fail("a status byte as data");
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::size_t piece = data[0] % 16 + 1;
    const std::uint8_t* bytes = data + 1;
    const std::size_t count = size - 1;

    platform::MidiStreamParser pieces(kMaxSysExBytes);
    Collector in_pieces;
    for (std::size_t at = 0; at < count; at += piece)
        pieces.Feed(bytes + at, count - at < piece ? count - at : piece, in_pieces);

    platform::MidiStreamParser whole(kMaxSysExBytes);
    Collector at_once;
    whole.Feed(bytes, count, at_once);

    if (in_pieces.messages != at_once.messages || pieces.dropped() != whole.dropped())
        Fail("the pieces changed what was passed on");
    if (pieces.Pending() != whole.Pending())
        Fail("the pieces changed what is pending");
    // A sender that is gone leaves nothing pending.
    pieces.Abandon();
    if (pieces.Pending())
        Fail("an abandoned message still pending");
    return 0;
}
