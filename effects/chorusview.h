#pragma once
// The chorus block's five fields as one view: feedback level, delay offset and LFO depth
// (16-bit words), LFO frequency and second delay offset (32-bit words).
#include <array>
#include <cstdint>

namespace controls {
class TSpinEd;
}

namespace effects {

struct ChorusFields {
    std::array<std::uint16_t, 3> words{};
    std::array<std::uint32_t, 2> dwords{};
};

class ChorusView {
public:
    ChorusView() = default;
    explicit ChorusView(const std::array<controls::TSpinEd*, 5>& fields) : fields_(fields) {}

    // What the fields hold; a word field keeps its low 16 bits.
    ChorusFields Values() const;
    void Show(const ChorusFields& values);

private:
    std::array<controls::TSpinEd*, 5> fields_{};
};

} // namespace effects
