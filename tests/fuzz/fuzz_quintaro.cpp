// Arbitrary buffers through MODM_LONGDATA into QUINTARO's interpreter, with a driver state on a
// card that records its port accesses, behind the multimedia system's device as the driver has
// it. Beyond the sanitizers it checks what must hold for any input: the call answers 0 and
// hands the buffer back done, only the header's flags change, the card sees only the EMU8000's
// and the mixer's ports, and interrupts are enabled again after every register access.
#include "drivers/quintaro/driverstate.h"
#include "drivers/quintaro/interpreter.h"
#include "platform/windows/driverclient.h"
#include "platform/windows/mmsystem.h"
#include "platform/windows/ports.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

[[noreturn]] void Fail(const char* what, unsigned value) {
    std::fprintf(stderr, "fuzz_quintaro: %s (0x%X)\n", what, value);
    std::abort();
}

// The card at base port 0x220: mixer index and data, the EMU8000's data ports (a 32-bit
// register takes two) and its pointer port.
bool CardPort(std::uint16_t port) {
    switch (port) {
    case 0x224:
    case 0x225:
    case 0xA20:
    case 0xA22:
    case 0xA24:
    case 0xE22:
        return true;
    default:
        return false;
    }
}

class CountingBus final : public platform::PortBus {
public:
    std::uint8_t In8(std::uint16_t port) override {
        Check(port);
        return 0;
    }
    void Out8(std::uint16_t port, std::uint8_t) override {
        Check(port);
        ++writes;
    }
    std::uint16_t In16(std::uint16_t port) override {
        Check(port);
        return 0;
    }
    void Out16(std::uint16_t port, std::uint16_t) override {
        Check(port);
        ++writes;
    }
    void DisableInterrupts() override {
        if (disabled)
            Fail("interrupts disabled twice", 0);
        disabled = true;
    }
    void EnableInterrupts() override { disabled = false; }

    bool disabled = false;
    unsigned long writes = 0;

private:
    static void Check(std::uint16_t port) {
        if (!CardPort(port))
            Fail("access to a port the card does not decode", port);
    }
};

CountingBus bus;
quintaro::DriverState* driver = nullptr; // made once the Windows directory is there
fs::path windir;

platform::MIDIOUTCAPS Capabilities() {
    return {};
}
void ShortMessage(std::uint32_t) {}
// As the driver's own handler: what goes wrong is thrown to the device.
void LongMessage(const std::uint8_t* data, std::size_t length) {
    quintaro::ApplyConfigBuffer(*driver, data, static_cast<std::uint32_t>(length));
}
constinit platform::MidiOutDevice device{{Capabilities, ShortMessage, LongMessage, nullptr}};

void RemoveWindowsDirectory() {
    std::error_code ignored;
    fs::remove_all(windir, ignored);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // A Windows directory of the fuzzer's own, whatever $WINDIR says: its SYSTEM/ gets the
    // stand-in manager library, and SBWIN.INI fills with what the inputs write.
    std::string pattern = (fs::temp_directory_path() / "fuzz-quintaro-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        Fail("cannot make a Windows directory", 0);
    windir = pattern;
    std::atexit(RemoveWindowsDirectory);
    fs::create_directories(windir / "SYSTEM");
    fs::create_symlink(fs::path(FUZZ_SYSTEM_DIR) / "AWEMAN.DLL", windir / "SYSTEM" / "AWEMAN.DLL");
    std::FILE* ini = std::fopen((windir / "SYSTEM.INI").c_str(), "w");
    if (ini == nullptr)
        Fail("cannot write SYSTEM.INI", 0);
    std::fputs("[drivers]\n", ini);
    std::fclose(ini);
    setenv("WINDIR", windir.c_str(), 1);
    unsetenv("FAKE_AWEMAN_LOG");
    driver = new quintaro::DriverState(bus);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The buffer lies in a block of exactly its size, so a read past it is caught.
    std::vector<std::uint8_t> buffer(data, data + size);
    platform::MIDIHDR header{};
    header.lpData = reinterpret_cast<std::uintptr_t>(buffer.data());
    header.dwBufferLength = static_cast<std::uint32_t>(buffer.size());
    header.dwUser = 0x5EED;
    header.lpNext = 0;
    const platform::MIDIHDR before = header;

    const std::uint32_t result = device.Message(
        0, platform::MODM_LONGDATA, reinterpret_cast<std::uintptr_t>(&header), sizeof header);
    if (result != platform::MMSYSERR_NOERROR)
        Fail("MODM_LONGDATA did not answer 0", result);
    if (header.dwFlags != platform::MHDR_DONE)
        Fail("buffer not handed back done", header.dwFlags);
    header.dwFlags = before.dwFlags;
    if (std::memcmp(&header, &before, sizeof header) != 0)
        Fail("header fields other than the flags changed", 0);
    if (bus.disabled)
        Fail("interrupts left disabled", 0);
    if (!std::equal(buffer.begin(), buffer.end(), data))
        Fail("the caller's buffer was written", 0);
    return 0;
}
