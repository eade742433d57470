#pragma once
// A port bus for tests: it logs every port access and every change of the interrupt flag, in
// order, and answers reads from values a test scripts or stores. A test hands it to the code
// under test as that code's bus (awe::CardPorts, a context, a driver's state).
#include "platform/windows/ports.h"

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <map>
#include <ostream>
#include <vector>

namespace testsupport {

struct PortAccess {
    enum class Kind { In8, Out8, In16, Out16, DisableInterrupts, EnableInterrupts };
    Kind kind;
    std::uint16_t port = 0;           // 0 for the interrupt flag
    std::uint16_t value = 0;          // written, or answered to a read
    bool interrupts_disabled = false; // at the time of the access
    friend bool operator==(const PortAccess&, const PortAccess&) = default;
};
std::ostream& operator<<(std::ostream& out, const PortAccess& access);

// One EMU8000 register write as decoded from the log: the pointer port write and the data
// port write(s) that follow it while interrupts stay disabled.
struct EmuRegisterWrite {
    std::uint16_t pointer;
    std::uint16_t data_port; // as addressed at the standard base: 0xA20 or 0xA22 (or + 2)
    std::uint32_t value;     // a 32-bit write has its high half from data port + 2
    bool dword;
    friend bool operator==(const EmuRegisterWrite&, const EmuRegisterWrite&) = default;
};
std::ostream& operator<<(std::ostream& out, const EmuRegisterWrite& write);

// One mixer register write: the index byte and the data byte after it.
struct MixerRegisterWrite {
    std::uint8_t reg;
    std::uint8_t value;
    friend bool operator==(const MixerRegisterWrite&, const MixerRegisterWrite&) = default;
};
std::ostream& operator<<(std::ostream& out, const MixerRegisterWrite& write);

class RecordingBus : public platform::PortBus {
public:
    RecordingBus() = default;
    RecordingBus(const RecordingBus&) = delete;
    RecordingBus& operator=(const RecordingBus&) = delete;

    std::uint8_t In8(std::uint16_t port) override;
    void Out8(std::uint16_t port, std::uint8_t value) override;
    std::uint16_t In16(std::uint16_t port) override;
    void Out16(std::uint16_t port, std::uint16_t value) override;
    void DisableInterrupts() override;
    void EnableInterrupts() override;

    // Reads of `port` answer these values in turn; once they are used up, the stored value.
    void Script(std::uint16_t port, std::initializer_list<std::uint16_t> values);
    // What reads of `port` answer when nothing is scripted (otherwise 0xFF / 0xFFFF, an empty
    // bus).
    void Store(std::uint16_t port, std::uint16_t value);

    const std::vector<PortAccess>& Log() const { return log_; }
    // Only the port writes, in order.
    std::vector<PortAccess> Writes() const;
    // Only the port reads, in order.
    std::vector<PortAccess> Reads() const;
    void Clear() { log_.clear(); }
    bool InterruptsDisabled() const { return disabled_; }

    // The EMU8000 writes in the log, for a chip at `emu_base`. A data write without a pointer
    // write before it under the same disabled interrupts is a test failure (ADD_FAILURE).
    std::vector<EmuRegisterWrite> EmuWrites(std::uint16_t emu_base = 0x620) const;
    // The mixer writes in the log, for a mixer at `sb_base` + 4 and + 5.
    std::vector<MixerRegisterWrite> MixerWrites(std::uint16_t sb_base = 0x220) const;

private:
    std::uint16_t Answer(std::uint16_t port, std::uint16_t empty);

    std::vector<PortAccess> log_;
    std::map<std::uint16_t, std::deque<std::uint16_t>> scripted_;
    std::map<std::uint16_t, std::uint16_t> stored_;
    bool disabled_ = false;
};

} // namespace testsupport
