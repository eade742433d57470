#pragma once
// The calling interface of AWEMAN.DLL: its one entry, its messages and its blocks.
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace awe {

// Result 0 means success.
using AweManagerFn = std::uint32_t (*)(std::uint32_t handle, std::uint16_t message,
                                       std::uintptr_t param1, std::uintptr_t param2);
inline constexpr const char* kAweManagerExport = "AWEManager";
inline constexpr const char* kAweManagerModule = "AWEMAN.DLL";

// The result of every operation while the card itself cannot be reached (its driver's state is
// gone); the same cause then fails every call.
inline constexpr std::uint32_t kAweResultNoCard = 12;

// Optional second entry: the reason for the last kAweResultNoCard, as text with its zero, cut
// to `size` bytes; returns the bytes written without the zero. A library without it gives none.
using AweErrorTextFn = std::uint32_t (*)(char* buffer, std::uint32_t size);
inline constexpr const char* kAweErrorTextExport = "AWEManagerErrorText";

enum AweMessage : std::uint16_t {
    AWE_SEND_MIDI = 401,
    AWE_GET_DRAM_INFO = 308,
    AWE_OPEN = 901,
    AWE_CLOSE = 902,
    AWE_GET_EMULATION = 906,
    AWE_SET_EMULATION = 907,
    AWE_LOAD_BANK = 908,
    AWE_GET_BANK_INFO = 909,
    AWE_CLEAR_USER_BANK = 910,
    AWE_GET_INSTRUMENT_NAME = 912,
};

#pragma pack(push, 1)
struct AweParameterBlock {
    std::uint32_t buffer_size;     // bytes
    std::uintptr_t buffer;         // address
    std::uint32_t returned_length; // bytes, the terminating zero included
    std::uint16_t returned_value;
};

struct AweInstrumentRequest {
    std::uint16_t reserved; // always 0
    std::uint16_t bank;
    std::uint16_t program;
};
#pragma pack(pop)

static_assert(std::is_trivially_copyable_v<AweParameterBlock>);
static_assert(sizeof(AweInstrumentRequest) == 6);

} // namespace awe
