#pragma once
// The real card's synthesizer: the Emux driver's sequencer port "Emu8000 Port 0" of client
// "Emu8000 WaveTable", reached as a client of our own through alsa-lib's sequencer. Messages
// go direct (no queue), each as it comes, so that the card plays them at once.
#include <alsa/asoundlib.h>

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace card {

inline constexpr char kEmuxSequencerClient[] = "Emu8000 WaveTable";
inline constexpr char kEmuxSequencerPort[] = "Emu8000 Port 0";

// What the sequencer lists: a client, the card it belongs to (-1 when not a card's or when the
// kernel does not say), its ports by number and name.
struct SequencerPortInfo {
    int port;
    std::string name;
};
struct SequencerClientInfo {
    int client;
    int card;
    std::string name;
    std::vector<SequencerPortInfo> ports;
};

// The card's port among `clients` for ALSA card `card`: the port of that name of a client of
// that name whose card is `card`; else the only such client whose card is unknown. Empty, with
// why in `reason`, when there is none (or only another card's, or several unknown ones).
std::optional<snd_seq_addr_t> FindEmuxSequencerPort(const std::vector<SequencerClientInfo>& clients,
                                                    int card, std::string& reason);

class EmuxSequencer {
public:
    explicit EmuxSequencer(std::string device); // "hw:N"
    ~EmuxSequencer();
    EmuxSequencer(const EmuxSequencer&) = delete;
    EmuxSequencer& operator=(const EmuxSequencer&) = delete;

    // False, with why, when the message could not reach the port. A failure closes our client:
    // the next message looks for the port again (the driver may have been reloaded).
    bool ShortMessage(std::uint32_t message, std::string* reason);
    bool LongMessage(const std::uint8_t* data, std::size_t length, std::string* reason);

private:
    bool Send(snd_seq_event_t event, std::string* reason);
    bool Connect(std::string& reason);
    void Close();

    std::mutex mutex_;
    std::string device_;
    snd_seq_t* seq_ = nullptr;
    int port_ = -1;
    snd_seq_addr_t dest_{};
};

// The sequencer of the real card when the ALSA backend runs; null for the virtual card. Null
// with `error` when the ALSA backend was asked for and cannot be had.
EmuxSequencer* CurrentSequencer(std::string& error);

} // namespace card
