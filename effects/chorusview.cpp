/*
 * Copies chorus values between a ChorusFields record and five spin editors. Both directions put
 * the three words in editors 0 to 2 and the two double words in 3 and 4, so a value returns to the
 * member it came from.
 */
#include "effects/chorusview.h"

#include "controls/newspin.h"

namespace effects {

ChorusFields ChorusView::Values() const {
    ChorusFields values;
    for (std::size_t i = 0; i < values.words.size(); ++i)
        values.words[i] =
            static_cast<std::uint16_t>(static_cast<std::uint32_t>(fields_[i]->Value()) & 0xFFFF);
    for (std::size_t i = 0; i < values.dwords.size(); ++i)
        values.dwords[i] = static_cast<std::uint32_t>(fields_[values.words.size() + i]->Value());
    return values;
}

// A double word above 0x7FFFFFFF goes in as a negative number; the cast in Values turns it back
// into the same 32 bits.
void ChorusView::Show(const ChorusFields& values) {
    for (std::size_t i = 0; i < values.words.size(); ++i)
        fields_[i]->SetValue(values.words[i]);
    for (std::size_t i = 0; i < values.dwords.size(); ++i)
        fields_[values.words.size() + i]->SetValue(static_cast<std::int32_t>(values.dwords[i]));
}

} // namespace effects
