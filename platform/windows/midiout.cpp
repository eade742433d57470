#include "platform/windows/midiout.h"

#include "platform/windows/driverclient.h"
#include "platform/windows/driverhost.h"
#include "platform/windows/handles.h"
#include "platform/windows/mmsystem.h"
#include "platform/windows/profile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace platform {

namespace {

struct Device {
    InstallableDriver* driver;
    std::uint16_t local_id; // the device's number inside its driver
};

struct OpenDevice {
    Device device;
    // The driver's own value for this client: MODM_OPEN gets its address, every later message
    // the value the driver left there.
    std::unique_ptr<std::uintptr_t> instance;
};

// The device list and the open handles of this process. Calls come from one thread in turn,
// as on the system this stands in for; the lock only keeps a stray second thread from
// tearing the tables, and is recursive because a function callback may call back in.
struct Host {
    std::recursive_mutex lock;
    bool loaded = false;
    std::vector<std::unique_ptr<InstallableDriver>> drivers;
    std::vector<Device> devices;
    std::unordered_map<HMIDIOUT, OpenDevice> open;
    HMIDIOUT next_handle = 1;
};

// Never destroyed: the drivers are unloaded by an exit hook instead (see Load).
Host& TheHost() {
    static Host* host = new Host;
    return *host;
}

void Unload(Host& host, bool close_handles) {
    if (close_handles)
        for (auto& [handle, open] : host.open)
            open.device.driver->SendModMessage(open.device.local_id, MODM_CLOSE, *open.instance, 0,
                                               0);
    host.open.clear();
    host.devices.clear();
    // Last driver first, the reverse of loading.
    while (!host.drivers.empty()) {
        host.drivers.back()->Close();
        host.drivers.pop_back();
    }
    host.loaded = false;
}

void UnloadAtExit() {
    Host& host = TheHost();
    std::lock_guard guard(host.lock);
    // The clients are going away with the process: no MOM_CLOSE into them now.
    Unload(host, false);
}

void Load(Host& host) {
    host.loaded = true;
    for (const char* key : kMidiDriverKeys) {
        const std::string file =
            GetPrivateProfileString("drivers", std::string_view(key), "", "SYSTEM.INI");
        if (file.empty())
            continue;
        std::string error;
        auto driver = std::make_unique<InstallableDriver>();
        const std::filesystem::path path = FindSystemFile(file);
        if (path.empty()) {
            error = "file not found";
        } else if (driver->Open(path, error)) {
            const std::uint32_t count = driver->SendModMessage(0, MODM_GETNUMDEVS, 0, 0, 0);
            for (std::uint32_t id = 0; id < count && id <= 0xFFFF; ++id)
                host.devices.push_back({driver.get(), static_cast<std::uint16_t>(id)});
            host.drivers.push_back(std::move(driver));
            continue;
        }
        std::fprintf(stderr, "MIDI driver %s=%s left out: %s\n", key, file.c_str(), error.c_str());
    }
    // Registered after the drivers were loaded, so that it runs before their own static
    // objects are destroyed at exit: DRV_FREE still finds a whole driver.
    if (!host.drivers.empty())
        std::atexit(UnloadAtExit);
}

Host& LoadedHost() {
    Host& host = TheHost();
    if (!host.loaded)
        Load(host);
    return host;
}

OpenDevice* FindOpen(Host& host, HMIDIOUT handle) {
    auto it = host.open.find(handle);
    return it == host.open.end() ? nullptr : &it->second;
}

std::uint32_t SendToOpen(const OpenDevice& open, std::uint16_t message, std::uintptr_t param1,
                         std::uintptr_t param2) {
    return open.device.driver->SendModMessage(open.device.local_id, message, *open.instance, param1,
                                              param2);
}

// The device the MIDI Mapper stands for: the one SYSTEM.INI [MIDIMapper] "Device" names, else
// the first device (the card's synth on an installed system).
MMRESULT MapperDevice(Host& host, std::uint16_t& device) {
    if (host.devices.empty())
        return MMSYSERR_NODRIVER;
    const std::string name =
        GetPrivateProfileString("MIDIMapper", std::string_view("Device"), "", "SYSTEM.INI");
    if (name.empty()) {
        device = 0;
        return MMSYSERR_NOERROR;
    }
    for (std::size_t i = 0; i < host.devices.size() && i < MIDI_MAPPER; ++i) {
        MIDIOUTCAPS caps{};
        const Device& d = host.devices[i];
        if (d.driver->SendModMessage(d.local_id, MODM_GETDEVCAPS, 0,
                                     reinterpret_cast<std::uintptr_t>(&caps),
                                     sizeof caps) != MMSYSERR_NOERROR)
            continue;
        if (std::string(caps.szPname, strnlen(caps.szPname, sizeof caps.szPname)) == name) {
            device = static_cast<std::uint16_t>(i);
            return MMSYSERR_NOERROR;
        }
    }
    return MIDIERR_NODEVICE;
}

bool HeaderUsable(const MIDIHDR* header, std::uint16_t size) {
    return header != nullptr && size >= sizeof(MIDIHDR);
}

// MODM_PREPARE or MODM_UNPREPARE; a driver that leaves preparing to the system gets it done
// here.
MMRESULT SendPrepare(const OpenDevice& open, MIDIHDR* header, std::uint16_t size, bool prepared) {
    const auto address = reinterpret_cast<std::uintptr_t>(header);
    const MMRESULT result =
        SendToOpen(open, prepared ? MODM_PREPARE : MODM_UNPREPARE, address, size);
    if (result == MMSYSERR_NOTSUPPORTED)
        return MarkPrepared(address, prepared);
    return result;
}

// Runs `action` on the device open as `handle`, under the lock; a handle not open is
// MMSYSERR_INVALHANDLE.
template <typename Action> MMRESULT WithOpen(HMIDIOUT handle, Action action) {
    Host& host = TheHost();
    std::lock_guard guard(host.lock);
    OpenDevice* open = FindOpen(host, handle);
    if (open == nullptr)
        return MMSYSERR_INVALHANDLE;
    return action(host, *open);
}

} // namespace

bool IsCardMidiDeviceName(std::string_view name) {
    return name.find("32") != std::string_view::npos &&
           name.find("Sound Blaster") != std::string_view::npos;
}

void UnloadMidiDrivers() {
    Host& host = TheHost();
    std::lock_guard guard(host.lock);
    Unload(host, true);
}

std::uint16_t midiOutGetNumDevs() {
    Host& host = TheHost();
    std::lock_guard guard(host.lock);
    LoadedHost();
    return static_cast<std::uint16_t>(host.devices.size() > 0xFFFF ? 0xFFFF : host.devices.size());
}

MMRESULT midiOutGetDevCaps(std::uint16_t device, MIDIOUTCAPS* caps, std::uint16_t size) {
    Host& host = TheHost();
    std::lock_guard guard(host.lock);
    LoadedHost();
    if (device == MIDI_MAPPER && caps != nullptr) {
        MIDIOUTCAPS mapper{};
        std::strncpy(mapper.szPname, kMidiMapperName, sizeof mapper.szPname - 1);
        mapper.wTechnology = MOD_MAPPER;
        mapper.wChannelMask = 0xFFFF;
        std::memcpy(caps, &mapper, size < sizeof mapper ? size : sizeof mapper);
        return MMSYSERR_NOERROR;
    }
    if (device >= host.devices.size())
        return MMSYSERR_BADDEVICEID;
    if (caps == nullptr)
        return MMSYSERR_INVALPARAM;
    const Device& d = host.devices[device];
    return d.driver->SendModMessage(d.local_id, MODM_GETDEVCAPS, 0,
                                    reinterpret_cast<std::uintptr_t>(caps), size);
}

MMRESULT midiOutOpen(HMIDIOUT* handle, std::uint16_t device, std::uintptr_t callback,
                     std::uint32_t instance, std::uint32_t flags) {
    Host& host = TheHost();
    std::lock_guard guard(host.lock);
    LoadedHost();
    if (handle == nullptr)
        return MMSYSERR_INVALPARAM;
    *handle = 0;
    if (device == MIDI_MAPPER) {
        if (const MMRESULT mapped = MapperDevice(host, device); mapped != MMSYSERR_NOERROR)
            return mapped;
    }
    if (device >= host.devices.size())
        return MMSYSERR_BADDEVICEID;
    if ((flags & ~CALLBACK_TYPEMASK) != 0)
        return MMSYSERR_INVALFLAG;
    switch (flags & CALLBACK_TYPEMASK) {
    case CALLBACK_NULL:
        break;
    case CALLBACK_WINDOW:
    case CALLBACK_TASK:
        if (callback == 0 || callback > 0xFFFF)
            return MMSYSERR_INVALPARAM;
        break;
    case CALLBACK_FUNCTION:
        if (callback == 0)
            return MMSYSERR_INVALPARAM;
        break;
    default:
        return MMSYSERR_INVALFLAG;
    }

    // A free handle, never 0.
    HMIDIOUT chosen = 0;
    for (std::uint32_t tries = 0; tries < 0xFFFF && chosen == 0; ++tries) {
        HMIDIOUT candidate = host.next_handle;
        host.next_handle = candidate == 0xFFFF ? 1 : candidate + 1;
        if (host.open.count(candidate) == 0)
            chosen = candidate;
    }
    if (chosen == 0)
        return MMSYSERR_NOMEM;

    OpenDevice open{host.devices[device], std::make_unique<std::uintptr_t>(0)};
    MIDIOPENDESC desc{};
    desc.hMidi = chosen;
    desc.dwCallback = (flags & CALLBACK_TYPEMASK) == CALLBACK_NULL ? 0 : callback;
    desc.dwInstance = instance;
    // Entered before the driver sees MODM_OPEN, so that a callback run inside the open can
    // already use the handle; taken out again when the driver refuses.
    *handle = chosen;
    auto [it, inserted] = host.open.emplace(chosen, std::move(open));
    const MMRESULT result = it->second.device.driver->SendModMessage(
        it->second.device.local_id, MODM_OPEN,
        reinterpret_cast<std::uintptr_t>(it->second.instance.get()),
        reinterpret_cast<std::uintptr_t>(&desc), flags);
    if (result != MMSYSERR_NOERROR) {
        host.open.erase(chosen);
        *handle = 0;
    }
    return result;
}

MMRESULT midiOutClose(HMIDIOUT handle) {
    return WithOpen(handle, [&](Host& host, OpenDevice& open) {
        const MMRESULT result = SendToOpen(open, MODM_CLOSE, 0, 0);
        // A driver that still holds buffers keeps the handle open.
        if (result == MMSYSERR_NOERROR)
            host.open.erase(handle);
        return result;
    });
}

MMRESULT midiOutShortMsg(HMIDIOUT handle, std::uint32_t message) {
    return WithOpen(
        handle, [&](Host&, OpenDevice& open) { return SendToOpen(open, MODM_DATA, message, 0); });
}

MMRESULT midiOutPrepareHeader(HMIDIOUT handle, MIDIHDR* header, std::uint16_t size) {
    return WithOpen(handle, [&](Host&, OpenDevice& open) {
        if (!HeaderUsable(header, size) || (header->lpData == 0 && header->dwBufferLength != 0))
            return MMSYSERR_INVALPARAM;
        if (header->dwFlags & MHDR_PREPARED)
            return MMSYSERR_NOERROR;
        return SendPrepare(open, header, size, true);
    });
}

MMRESULT midiOutUnprepareHeader(HMIDIOUT handle, MIDIHDR* header, std::uint16_t size) {
    return WithOpen(handle, [&](Host&, OpenDevice& open) {
        if (!HeaderUsable(header, size))
            return MMSYSERR_INVALPARAM;
        if (!(header->dwFlags & MHDR_PREPARED))
            return MMSYSERR_NOERROR;
        if (header->dwFlags & MHDR_INQUEUE)
            return MIDIERR_STILLPLAYING;
        return SendPrepare(open, header, size, false);
    });
}

MMRESULT midiOutLongMsg(HMIDIOUT handle, MIDIHDR* header, std::uint16_t size) {
    return WithOpen(handle, [&](Host&, OpenDevice& open) {
        if (!HeaderUsable(header, size))
            return MMSYSERR_INVALPARAM;
        if (!(header->dwFlags & MHDR_PREPARED))
            return MIDIERR_UNPREPARED;
        if (header->dwFlags & MHDR_INQUEUE)
            return MIDIERR_STILLPLAYING;
        // A header sent again must not look finished before the driver is done with it.
        header->dwFlags &= ~MHDR_DONE;
        return SendToOpen(open, MODM_LONGDATA, reinterpret_cast<std::uintptr_t>(header), size);
    });
}

MMRESULT midiOutReset(HMIDIOUT handle) {
    return WithOpen(handle,
                    [&](Host&, OpenDevice& open) { return SendToOpen(open, MODM_RESET, 0, 0); });
}

} // namespace platform
