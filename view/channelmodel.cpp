/*
 * Turns the card's MIDI stream into per-channel state. ApplyShort decodes a channel message and
 * changes one of the sixteen entries, passing controllers on to ControlChange; ApplyLong looks
 * only for the three reset messages and then clears every channel. Messages must come in the order
 * the card got them, since a program change takes the bank sent before it and a note-off is judged
 * by the pedal at that moment.
 */
#include "view/channelmodel.h"

#include <cstring>

namespace view {

bool IsResetMessage(const std::uint8_t* b, std::size_t n) {
    // Each test settles the length before it reads a byte, so a short or empty message is never
    // read past its end.
    static constexpr std::uint8_t kGmOn[] = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
    if (n == sizeof kGmOn && std::memcmp(b, kGmOn, n) == 0)
        return true;
    // GS Reset of any device number; XG System On of any device number.
    if (n == 11 && b[0] == 0xF0 && b[1] == 0x41 && b[3] == 0x42 && b[4] == 0x12 && b[5] == 0x40 &&
        b[6] == 0x00 && b[7] == 0x7F && b[8] == 0x00 && b[10] == 0xF7)
        return true;
    // The device number is the low nibble of the third byte: the mask accepts 0x10 to 0x1F.
    return n == 9 && b[0] == 0xF0 && b[1] == 0x43 && (b[2] & 0xF0) == 0x10 && b[3] == 0x4C &&
           b[4] == 0x00 && b[5] == 0x00 && b[6] == 0x7E && b[7] == 0x00 && b[8] == 0xF7;
}

void ChannelModel::Reset() {
    channels_ = {};
}

void ChannelModel::ApplyLong(const std::uint8_t* bytes, std::size_t length) {
    if (bytes && IsResetMessage(bytes, length))
        Reset();
}

bool ChannelModel::Lit(int ch, std::uint64_t now_ns) const {
    const ChannelState& c = channel(ch);
    // The times are unsigned: without the >= test a `now_ns` earlier than the note's stamp would
    // wrap to a huge difference.
    return c.held.any() || c.sustained.any() ||
           (c.notes != 0 && now_ns >= c.last_note_ns && now_ns - c.last_note_ns < kLitAfterNoteNs);
}

void ChannelModel::ControlChange(ChannelState& c, int controller, int value) {
    switch (controller) {
    case 0:
        c.bank_select = static_cast<std::uint8_t>(value);
        break;
    case 7:
        c.volume = static_cast<std::uint8_t>(value);
        break;
    case 10:
        c.pan = static_cast<std::uint8_t>(value);
        break;
    case 11:
        c.expression = static_cast<std::uint8_t>(value);
        break;
    case 64:
        // Lifting the pedal, a value of 63 or less, ends the keys it alone was holding; keys still
        // down stay in `held`.
        c.sustain = value >= 64;
        if (!c.sustain)
            c.sustained.reset();
        break;
    case 91:
        c.reverb = static_cast<std::uint8_t>(value);
        break;
    case 93:
        c.chorus = static_cast<std::uint8_t>(value);
        break;
    case 120: // All Sound Off
        c.held.reset();
        c.sustained.reset();
        break;
    case 121: // Reset All Controllers: what the recommended practice resets
        c.expression = 127;
        c.bend = 8192;
        c.sustain = false;
        c.sustained.reset();
        break;
    case 123: // All Notes Off: as note-offs of every key, the pedal still holding them
    case 124:
    case 125:
    case 126:
    case 127:
        if (c.sustain)
            c.sustained |= c.held;
        c.held.reset();
        break;
    default:
        break;
    }
}

void ChannelModel::ApplyShort(std::uint32_t message, std::uint64_t stamp_ns) {
    const int status = static_cast<int>(message & 0xFF);
    if (status < 0x80 || status >= 0xF0)
        return;
    const int data1 = static_cast<int>((message >> 8) & 0x7F);
    const int data2 = static_cast<int>((message >> 16) & 0x7F);
    ChannelState& c = channels_[static_cast<std::size_t>(status & 0x0F)];
    switch (status >> 4) {
    case 0x9:
        if (data2 != 0) {
            c.held.set(static_cast<std::size_t>(data1));
            // A key struck again under the pedal moves back to `held`, so no key is in both sets
            // and their counts can be added.
            c.sustained.reset(static_cast<std::size_t>(data1));
            c.last_note_ns = stamp_ns;
            ++c.notes;
            break;
        }
        [[fallthrough]]; // velocity 0: a note-off
    case 0x8:
        // Only a key that was down passes to the pedal; a stray note-off must not make a silent
        // key sustained.
        if (c.held.test(static_cast<std::size_t>(data1)) && c.sustain)
            c.sustained.set(static_cast<std::size_t>(data1));
        c.held.reset(static_cast<std::size_t>(data1));
        break;
    case 0xB:
        ControlChange(c, data1, data2);
        break;
    case 0xC:
        c.program = static_cast<std::uint8_t>(data1);
        // CC 0 alone changes nothing heard: the bank sent takes effect here, with the program.
        c.bank = c.bank_select;
        break;
    case 0xE:
        // Low seven bits first: data bytes 0 and 64 give 64 << 7 = 8192, the centre.
        c.bend = static_cast<std::uint16_t>(data1 | data2 << 7);
        break;
    default:
        break;
    }
}

} // namespace view
