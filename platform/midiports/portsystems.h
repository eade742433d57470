#pragma once
// The two MIDI port systems reached through RtMidi, as the output driver and the bridge both
// need them: whether each is there, and what a port's RtMidi name says.
#include <RtMidi.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace midiports {

// The systems tried, in this order.
inline constexpr RtMidi::Api kApis[] = {RtMidi::LINUX_ALSA, RtMidi::UNIX_JACK};

// "ALSA" or "JACK".
const char* ApiName(RtMidi::Api api);

// Whether the system can be reached now, asked without noise: RtMidi and the system's own
// libraries print to standard error when it cannot. ALSA: the sequencer device opens.
// JACK: a server runs ($JACK_DEFAULT_SERVER or the default); none is ever started.
bool Available(RtMidi::Api api);

// Keeps JACK's own messages off standard error (a missing server is no news). Once a process.
void QuietJack();

// A port as RtMidi names it, taken apart. ALSA: "client:port 128:0"; JACK: "client:port".
struct PortName {
    std::string client;
    std::string port;
    std::string address; // ALSA's "128:0", which changes when the client starts again
};
PortName SplitPortName(RtMidi::Api api, std::string_view rtmidi_name);

// The name a device shows in 31 characters: "client:port" when it fits, else the port alone.
std::string DeviceName(const PortName& name);

// Records RtMidi's errors and warnings instead of letting it throw or print.
struct ErrorTrap {
    bool failed = false;
    std::string text;
    static void Callback(RtMidiError::Type type, const std::string& text, void* self);
    void Attach(RtMidi& midi) { midi.setErrorCallback(&ErrorTrap::Callback, this); }
};

// Closes and frees an output. RtMidi 5.0 frees a JACK output's queue before it closes the
// client, so a process cycle still under way would read freed memory: the port is closed
// first, and the output is freed only once the cycles that may have begun before have ended.
void CloseOutput(std::unique_ptr<RtMidiOut>& out);

} // namespace midiports
