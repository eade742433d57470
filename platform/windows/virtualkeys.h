#pragma once
// Windows key messages, the bits of their key data, and the virtual-key codes of the US
// layout's punctuation keys: what the window system's key events are translated into.
#include <cstdint>

namespace platform {

// Windows key messages and the bits of their key data the hook reads.
inline constexpr std::uint16_t WM_KEYDOWN = 0x0100;
inline constexpr std::uint16_t WM_KEYUP = 0x0101;
inline constexpr std::uint16_t WM_SYSKEYDOWN = 0x0104;
inline constexpr std::uint16_t WM_SYSKEYUP = 0x0105;
inline constexpr std::uint32_t kKeyDataAlt = 1u << 29;
inline constexpr std::uint32_t kKeyDataPreviousDown = 1u << 30; // set on an auto-repeat
inline constexpr std::uint32_t kKeyDataTransitionUp = 1u << 31;

// Virtual-key codes of the US layout's punctuation keys.
inline constexpr std::uint8_t VK_OEM_1 = 186;      // ;
inline constexpr std::uint8_t VK_OEM_PLUS = 187;   // =
inline constexpr std::uint8_t VK_OEM_COMMA = 188;  // ,
inline constexpr std::uint8_t VK_OEM_MINUS = 189;  // -
inline constexpr std::uint8_t VK_OEM_PERIOD = 190; // .
inline constexpr std::uint8_t VK_OEM_2 = 191;      // /
inline constexpr std::uint8_t VK_OEM_3 = 192;      // `
inline constexpr std::uint8_t VK_OEM_4 = 219;      // [
inline constexpr std::uint8_t VK_OEM_5 = 220;      // backslash
inline constexpr std::uint8_t VK_OEM_6 = 221;      // ]
inline constexpr std::uint8_t VK_OEM_7 = 222;      // '

} // namespace platform
