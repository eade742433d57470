#pragma once
// The sample rate of the running JACK server ($JACK_DEFAULT_SERVER), asked before the synth is
// made: FluidSynth's JACK driver plays at the server's rate without telling a synth it was not
// given, so the synth must be made at that rate. Never starts a server.
#include <optional>

namespace engine {

std::optional<double> JackServerRate();

} // namespace engine
