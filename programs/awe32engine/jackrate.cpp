/*
 * Opens a short-lived client on a running JACK server to read its sample rate; no server or a zero
 * rate gives nullopt.
 */
#include "programs/awe32engine/jackrate.h"

#include <jack/jack.h>

namespace engine {

std::optional<double> JackServerRate() {
    jack_status_t status{};
    jack_client_t* client = jack_client_open("AWE32 Synth rate", JackNoStartServer, &status);
    if (!client)
        return std::nullopt;
    const jack_nframes_t rate = jack_get_sample_rate(client);
    jack_client_close(client);
    if (rate == 0)
        return std::nullopt;
    return static_cast<double>(rate);
}

} // namespace engine
