#include "platform/midiports/portsystems.h"

#include <jack/jack.h>

#include <cctype>
#include <chrono>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace midiports {

namespace {

void Silent(const char*) {}

} // namespace

void QuietJack() {
    // A missing server is normal; JACK would say so on standard error for every client.
    static std::once_flag quiet;
    std::call_once(quiet, [] {
        jack_set_error_function(Silent);
        jack_set_info_function(Silent);
    });
}

const char* ApiName(RtMidi::Api api) {
    return api == RtMidi::LINUX_ALSA ? "ALSA" : api == RtMidi::UNIX_JACK ? "JACK" : "MIDI";
}

bool Available(RtMidi::Api api) {
    if (api == RtMidi::LINUX_ALSA)
        return access("/dev/snd/seq", R_OK | W_OK) == 0;
    if (api != RtMidi::UNIX_JACK)
        return false;
    QuietJack();
    jack_status_t status{};
    jack_client_t* probe = jack_client_open("MERIDOLA probe", JackNoStartServer, &status);
    if (probe == nullptr)
        return false;
    jack_client_close(probe);
    return true;
}

PortName SplitPortName(RtMidi::Api api, std::string_view name) {
    PortName out;
    if (api == RtMidi::LINUX_ALSA) {
        // The address is the last word: digits, a colon, digits.
        const auto space = name.rfind(' ');
        if (space != std::string_view::npos) {
            const std::string_view word = name.substr(space + 1);
            const auto colon = word.find(':');
            bool address = colon != std::string_view::npos && colon > 0 && colon + 1 < word.size();
            for (std::size_t i = 0; address && i < word.size(); ++i)
                address = i == colon || std::isdigit(static_cast<unsigned char>(word[i]));
            if (address) {
                out.address = std::string(word);
                name = name.substr(0, space);
            }
        }
    }
    const auto colon = name.find(':');
    if (colon == std::string_view::npos) {
        out.port = std::string(name);
    } else {
        out.client = std::string(name.substr(0, colon));
        out.port = std::string(name.substr(colon + 1));
    }
    return out;
}

std::string DeviceName(const PortName& name) {
    constexpr std::size_t kLimit = 31;
    std::string full = name.client.empty() ? name.port : name.client + ":" + name.port;
    if (full.size() <= kLimit)
        return full;
    return name.port.substr(0, kLimit);
}

void ErrorTrap::Callback(RtMidiError::Type type, const std::string& text, void* self) {
    auto* trap = static_cast<ErrorTrap*>(self);
    if (type != RtMidiError::DEBUG_WARNING)
        trap->failed = true;
    trap->text = text;
}

void CloseOutput(std::unique_ptr<RtMidiOut>& out) {
    if (!out)
        return;
    if (out->getCurrentApi() == RtMidi::UNIX_JACK) {
        // A cycle that begins after the close sees no port and leaves the queue alone; one
        // under way ends within a period, which a server keeps far below this.
        out->closePort();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    out.reset();
}

} // namespace midiports
