/*
 * Logs each port access and interrupt change as a PortAccess in one sequence, then decodes that
 * sequence on request. The access methods append to log_ with the current disabled_ state, and
 * reads first get their value from Answer. Writes, Reads, EmuWrites and MixerWrites are const
 * passes over log_, so they can be called repeatedly and in any order. Written values go only into
 * the log and never change what a later read answers.
 */
#include "tests/support/recordingbus.h"

#include <gtest/gtest.h>

#include <iomanip>

namespace testsupport {

namespace {
const char* KindName(PortAccess::Kind kind) {
    switch (kind) {
    case PortAccess::Kind::In8:
        return "In8";
    case PortAccess::Kind::Out8:
        return "Out8";
    case PortAccess::Kind::In16:
        return "In16";
    case PortAccess::Kind::Out16:
        return "Out16";
    case PortAccess::Kind::DisableInterrupts:
        return "DisableInterrupts";
    case PortAccess::Kind::EnableInterrupts:
        return "EnableInterrupts";
    }
    return "?";
}

bool IsWrite(PortAccess::Kind kind) {
    return kind == PortAccess::Kind::Out8 || kind == PortAccess::Kind::Out16;
}
bool IsRead(PortAccess::Kind kind) {
    return kind == PortAccess::Kind::In8 || kind == PortAccess::Kind::In16;
}
} // namespace

// An interrupt change prints as its name alone, because its port and value are just the 0
// placeholders. An access made with interrupts disabled ends in " cli".
std::ostream& operator<<(std::ostream& out, const PortAccess& a) {
    out << KindName(a.kind);
    if (IsWrite(a.kind) || IsRead(a.kind))
        out << std::hex << std::uppercase << "(0x" << a.port << ", 0x" << a.value << ")" << std::dec
            << (a.interrupts_disabled ? " cli" : "");
    return out;
}

std::ostream& operator<<(std::ostream& out, const EmuRegisterWrite& w) {
    return out << std::hex << std::uppercase << "{0x" << w.pointer << ", 0x" << w.data_port
               << ", 0x" << w.value << (w.dword ? " dword}" : "}") << std::dec;
}

// The int casts matter: a std::uint8_t would be streamed as a character, not as a hex number.
std::ostream& operator<<(std::ostream& out, const MixerRegisterWrite& w) {
    return out << std::hex << std::uppercase << "{reg 0x" << int(w.reg) << " = 0x" << int(w.value)
               << "}" << std::dec;
}

// Scripted values come first and are consumed, then the stored value repeats, then `empty`. With 1
// and 2 scripted and 7 stored for a port, reads answer 1, 2, 7, 7. In8 and In16 on one port draw
// from the same queue.
std::uint16_t RecordingBus::Answer(std::uint16_t port, std::uint16_t empty) {
    auto script = scripted_.find(port);
    if (script != scripted_.end() && !script->second.empty()) {
        const std::uint16_t value = script->second.front();
        script->second.pop_front();
        return value;
    }
    auto stored = stored_.find(port);
    return stored != stored_.end() ? stored->second : empty;
}

std::uint8_t RecordingBus::In8(std::uint16_t port) {
    // Only the low byte of a scripted or stored value survives, so 0x1234 is answered and logged
    // as 0x34.
    const auto value = static_cast<std::uint8_t>(Answer(port, 0xFF));
    log_.push_back({PortAccess::Kind::In8, port, value, disabled_});
    return value;
}

void RecordingBus::Out8(std::uint16_t port, std::uint8_t value) {
    log_.push_back({PortAccess::Kind::Out8, port, value, disabled_});
}

std::uint16_t RecordingBus::In16(std::uint16_t port) {
    const std::uint16_t value = Answer(port, 0xFFFF);
    log_.push_back({PortAccess::Kind::In16, port, value, disabled_});
    return value;
}

void RecordingBus::Out16(std::uint16_t port, std::uint16_t value) {
    log_.push_back({PortAccess::Kind::Out16, port, value, disabled_});
}

void RecordingBus::DisableInterrupts() {
    // The flag changes before the entry is logged, so the entry carries the new state: true here,
    // false in EnableInterrupts. Expected logs compared with == must match that.
    disabled_ = true;
    log_.push_back({PortAccess::Kind::DisableInterrupts, 0, 0, disabled_});
}

void RecordingBus::EnableInterrupts() {
    disabled_ = false;
    log_.push_back({PortAccess::Kind::EnableInterrupts, 0, 0, disabled_});
}

// Adds to the values still waiting for the port and does not replace them.
void RecordingBus::Script(std::uint16_t port, std::initializer_list<std::uint16_t> values) {
    auto& queue = scripted_[port];
    queue.insert(queue.end(), values.begin(), values.end());
}

void RecordingBus::Store(std::uint16_t port, std::uint16_t value) {
    stored_[port] = value;
}

std::vector<PortAccess> RecordingBus::Writes() const {
    std::vector<PortAccess> writes;
    for (const auto& a : log_)
        if (IsWrite(a.kind))
            writes.push_back(a);
    return writes;
}

std::vector<PortAccess> RecordingBus::Reads() const {
    std::vector<PortAccess> reads;
    for (const auto& a : log_)
        if (IsRead(a.kind))
            reads.push_back(a);
    return reads;
}

// Each pointer write opens a group of data writes that lasts until the next pointer write or until
// interrupts are enabled. At base 0x620, Out16 of a pointer to 0xE22, then 0x5678 to 0xA20 and
// 0x1234 to 0xA22, decodes to one dword entry of 0x12345678. Every Out16 to another port counts as
// a data write, whatever the port.
std::vector<EmuRegisterWrite> RecordingBus::EmuWrites(std::uint16_t emu_base) const {
    const std::uint16_t pointer_port = static_cast<std::uint16_t>(emu_base + 0x802);
    std::vector<EmuRegisterWrite> writes;
    bool have_pointer = false;
    std::uint16_t pointer = 0;
    int halves = 0; // data writes since the pointer write
    for (const auto& a : log_) {
        if (a.kind == PortAccess::Kind::EnableInterrupts) {
            have_pointer = false;
            continue;
        }
        if (a.kind != PortAccess::Kind::Out16)
            continue;
        if (a.port == pointer_port) {
            // A pointer written with interrupts enabled is not accepted, so the data writes after
            // it are reported too. ADD_FAILURE does not stop the test, and decoding goes on.
            have_pointer = a.interrupts_disabled;
            if (!have_pointer)
                ADD_FAILURE() << "pointer write with interrupts enabled: " << a;
            pointer = a.value;
            halves = 0;
            continue;
        }
        if (!have_pointer) {
            ADD_FAILURE() << "data write without its pointer write: " << a;
            continue;
        }
        // Moves the port to the standard base, so expectations hold for any card address: with
        // emu_base 0x640, port 0xA40 becomes 0xA20.
        const auto standard = static_cast<std::uint16_t>(a.port - emu_base + 0x620);
        // Only the second data write after a pointer can be a high half, and only two ports above
        // the first. A third write starts a new entry under the same pointer.
        if (halves == 1 && !writes.empty() && standard == writes.back().data_port + 2) {
            writes.back().value |= static_cast<std::uint32_t>(a.value) << 16;
            writes.back().dword = true;
        } else {
            writes.push_back({pointer, standard, a.value, false});
        }
        ++halves;
    }
    return writes;
}

std::vector<MixerRegisterWrite> RecordingBus::MixerWrites(std::uint16_t sb_base) const {
    std::vector<MixerRegisterWrite> writes;
    // -1 means that no index has been written yet, and data bytes before the first index are
    // skipped. The index then stays selected, so several data bytes after it each give an entry
    // for the same register.
    int index = -1;
    for (const auto& a : log_) {
        if (a.kind != PortAccess::Kind::Out8)
            continue;
        if (a.port == sb_base + 4)
            index = a.value;
        else if (a.port == sb_base + 5 && index >= 0)
            writes.push_back(
                {static_cast<std::uint8_t>(index), static_cast<std::uint8_t>(a.value)});
    }
    return writes;
}

} // namespace testsupport
