#pragma once
// Effect values from files made elsewhere, and the configuration SysEx that carries them out.
// Reverb and chorus files of the FXWorkShop editor (.fxr, .fxc) and the reverb and chorus
// .syx files this program writes are told apart by their first seven bytes alone.
#include "sysex/configmessage.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace effects {

inline constexpr std::array<char, 7> kFxReverbTag = {'A', 'W', 'E', 'F', 'X', 'R', 'P'};
inline constexpr std::array<char, 7> kFxChorusTag = {'A', 'W', 'E', 'F', 'X', 'C', 'P'};
// FXWorkShop files keep their values from offset 8.
inline constexpr std::size_t kFxDataOffset = 8;
// The tag decides and the values follow it, so an import reads no more than the first bytes
// of a file: enough for every kind's fields and for a whole configuration message. A longer
// file is read that far; the rest is not looked at.
inline constexpr std::size_t kEffectHeadBytes = sysex::kMaxMessageBytes;

// The 28 reverb rows. From a .syx file they are the custom reverb block as well.
struct ReverbImport {
    std::array<std::uint16_t, 28> words{};
    bool from_sysex = false;
    friend bool operator==(const ReverbImport&, const ReverbImport&) = default;
};
// The five chorus fields. A .fxc file carries 16-bit values for the two 32-bit fields.
struct ChorusImport {
    std::array<std::uint16_t, 3> words{};
    std::array<std::uint32_t, 2> dwords{};
    bool from_sysex = false;
    friend bool operator==(const ChorusImport&, const ChorusImport&) = default;
};
// None of the four tags, or a tagged file too short for the values of its kind.
struct NotAnEffectFile {
    friend bool operator==(const NotAnEffectFile&, const NotAnEffectFile&) = default;
};

using EffectImport = std::variant<NotAnEffectFile, ReverbImport, ChorusImport>;

// A whole file's bytes. A SysEx body (offset 7 up to the last byte) must unpack to at least
// the 56 reverb or 14 chorus bytes; more are ignored.
EffectImport ParseEffectFile(std::span<const std::uint8_t> file);
// The first bytes of a file of `file_size` bytes (all of them, or at least kEffectHeadBytes).
// When the file goes on past them, its SysEx body is taken from offset 7 to the end of `head`.
EffectImport ParseEffectFile(std::span<const std::uint8_t> head, std::size_t file_size);

// The configuration messages the export writes: 73 bytes for reverb, 25 for chorus.
sysex::Bytes ReverbSysex(const std::array<std::uint16_t, 28>& rows);
sysex::Bytes ChorusSysex(const std::array<std::uint16_t, 3>& words,
                         const std::array<std::uint32_t, 2>& dwords);

// The export's file name from a list entry's text (bytes of the Windows character set): its
// first 8 characters, each outside "!", "-", the digits, "@", the letters and "~" made "_",
// then ".syx".
std::string SuggestedSyxName(std::string_view entry_text);

} // namespace effects
