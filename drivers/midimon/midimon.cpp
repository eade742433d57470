// The MIDI Monitor: a MIDI output driver that plays nothing and writes every message it is
// given as one line of MIDIMON.LOG in the Windows directory, "<microseconds> <hex bytes>".
#include "platform/windows/driverclient.h"
#include "platform/windows/midistream.h"
#include "platform/windows/mmsystem.h"
#include "platform/windows/userservices.h"
#include "platform/windows/windir.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <unistd.h>

using namespace platform;

namespace {

constexpr const char* kFileName = "midimon.drv";
constexpr const char* kDeviceName = "MIDI Monitor";
constexpr const char* kLogName = "MIDIMON.LOG";

// Plain objects only: the host may send DRV_FREE late at exit.
char log_path[PATH_MAX] = {};
std::uint8_t running_status = 0;

MIDIOUTCAPS Capabilities() {
    return MakeDevCaps(kDeviceName, MOD_MIDIPORT);
}

// One line, written whole with one write to a log opened for appending: other processes see
// it at once, and lines of two writers never mix.
void WriteLine(const std::uint8_t* bytes, std::size_t count) {
    if (log_path[0] == '\0' || count == 0)
        return;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const unsigned long long micros = static_cast<unsigned long long>(now.tv_sec) * 1000000ull +
                                      static_cast<unsigned long long>(now.tv_nsec) / 1000ull;
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string line = std::to_string(micros);
    line.reserve(line.size() + count * 3 + 1);
    for (std::size_t i = 0; i < count; ++i) {
        line += ' ';
        line += kHex[bytes[i] >> 4];
        line += kHex[bytes[i] & 0xF];
    }
    line += '\n';
    const int fd = open(log_path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    const char* data = line.data();
    std::size_t left = line.size();
    while (left > 0) {
        const ssize_t written = write(fd, data, left);
        if (written <= 0)
            break;
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    close(fd);
}

void ShortMessage(std::uint32_t message) {
    std::uint8_t bytes[3] = {static_cast<std::uint8_t>(message),
                             static_cast<std::uint8_t>(message >> 8),
                             static_cast<std::uint8_t>(message >> 16)};
    std::size_t count;
    if (bytes[0] < 0x80) {
        // Running status: only data bytes, as many as the last status takes.
        count = running_status == 0 ? 1 : static_cast<std::size_t>(MidiDataBytes(running_status));
    } else {
        count = 1 + static_cast<std::size_t>(MidiDataBytes(bytes[0]));
        if (bytes[0] < 0xF0)
            running_status = bytes[0];
        else if (bytes[0] < 0xF8)
            running_status = 0; // system common ends running status; real time does not
    }
    WriteLine(bytes, count);
}

constinit MidiOutDevice device{{Capabilities, ShortMessage, WriteLine, nullptr}};

} // namespace

extern "C" __attribute__((visibility("default"))) std::uint32_t
DRIVERPROC(std::uint32_t driver_id, std::uint16_t driver_handle, std::uint16_t message,
           std::uintptr_t param1, std::uintptr_t param2) {
    switch (message) {
    case DRV_LOAD: {
        RegisterDriverDescription(kFileName, kDeviceName);
        const std::string path = (WindowsDirectory() / kLogName).string();
        if (path.size() >= sizeof log_path)
            return 0; // nowhere to write
        std::memcpy(log_path, path.c_str(), path.size() + 1);
        running_status = 0;
        return 1;
    }
    case DRV_QUERYCONFIGURE:
        return 1;
    case DRV_CONFIGURE: {
        MessageBoxRequest box;
        box.type = MsgType::Information;
        box.text =
            std::string("The MIDI Monitor writes every message it is given to ") + log_path + ".";
        box.caption = kDeviceName;
        box.owner = static_cast<std::uint16_t>(param1 & 0xFFFF);
        User().MessageBox(box);
        return DRVCNF_OK;
    }
    default:
        return DrvDefDriverProc(driver_id, driver_handle, message, param1, param2);
    }
}

extern "C" __attribute__((visibility("default"))) std::uint32_t
MODMESSAGE(std::uint16_t device_id, std::uint16_t message, std::uintptr_t, std::uintptr_t param1,
           std::uintptr_t param2) {
    return device.Message(device_id, message, param1, param2);
}
