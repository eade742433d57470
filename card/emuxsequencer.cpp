/*
 * Plays MIDI messages on a real card by sending them to the Emux driver's sequencer port.
 * ShortMessage and LongMessage make an event and give it to Send, which calls Connect first when
 * there is no open client. Connect finds the card's number, opens our client and port, and lets
 * FindEmuxSequencerPort pick the destination from what ListClients saw. Send holds mutex_
 * throughout, so seq_, port_ and dest_ are not changed under another sender. A failed send closes
 * the client, which makes the next message connect again.
 */
#include "card/emuxsequencer.h"

#include "card/backend.h"
#include "card/sequencerevent.h"

#include <map>
#include <memory>

namespace card {

namespace {

constexpr char kOurName[] = "AWE32 MIDI Synth";

std::string Named() {
    return std::string("the sequencer port \"") + kEmuxSequencerClient + ":" + kEmuxSequencerPort +
           "\"";
}

std::vector<SequencerClientInfo> ListClients(snd_seq_t* seq) {
    std::vector<SequencerClientInfo> clients;
    snd_seq_client_info_t* client = nullptr;
    snd_seq_port_info_t* port = nullptr;
    snd_seq_client_info_alloca(&client);
    snd_seq_port_info_alloca(&port);
    // The query gives the next client above the number in the record, so -1 starts at the lowest.
    snd_seq_client_info_set_client(client, -1);
    while (snd_seq_query_next_client(seq, client) >= 0) {
        SequencerClientInfo info{snd_seq_client_info_get_client(client),
                                 snd_seq_client_info_get_card(client),
                                 snd_seq_client_info_get_name(client),
                                 {}};
        snd_seq_port_info_set_client(port, info.client);
        // Set back for each client; otherwise the search would go on from the last port number of
        // the client before.
        snd_seq_port_info_set_port(port, -1);
        while (snd_seq_query_next_port(seq, port) >= 0)
            if (snd_seq_port_info_get_capability(port) & SND_SEQ_PORT_CAP_WRITE)
                info.ports.push_back(
                    {snd_seq_port_info_get_port(port), snd_seq_port_info_get_name(port)});
        clients.push_back(std::move(info));
    }
    return clients;
}

// The card number of "hw:N" or of "hw:NAME"; a negative errno when there is none.
int CardIndex(const std::string& device) {
    // "hw:1" gives "1". Without a colon, find returns npos, npos + 1 wraps to 0 and the whole
    // string is taken.
    const std::string card = device.substr(device.find(':') + 1);
    // One or two digits are converted without asking ALSA whether the card exists; the length
    // limit also keeps stoi within range. A name, or a longer number, goes to snd_card_get_index.
    if (!card.empty() && card.size() <= 2 &&
        card.find_first_not_of("0123456789") == std::string::npos)
        return std::stoi(card);
    return snd_card_get_index(card.c_str());
}

} // namespace

std::optional<snd_seq_addr_t> FindEmuxSequencerPort(const std::vector<SequencerClientInfo>& clients,
                                                    int card, std::string& reason) {
    std::optional<snd_seq_addr_t> unknown;
    int unknowns = 0;
    std::vector<int> other_cards;
    for (const auto& client : clients) {
        if (client.name != kEmuxSequencerClient)
            continue;
        for (const auto& port : client.ports) {
            if (port.name != kEmuxSequencerPort)
                continue;
            const snd_seq_addr_t address{static_cast<unsigned char>(client.client),
                                         static_cast<unsigned char>(port.port)};
            // A client that states the right card wins at once, even when one of unknown card came
            // before it.
            if (client.card == card)
                return address;
            if (client.card < 0) {
                unknown = address;
                ++unknowns;
            } else {
                // Kept for the message alone; another card's port is not taken as a substitute.
                other_cards.push_back(client.card);
            }
            // One matching port settles a client. Going on could count the same client twice in
            // `unknowns` and make a single candidate look ambiguous.
            break;
        }
    }
    // Kernels that do not tell a client's card leave the name alone to go by.
    if (unknowns == 1)
        return unknown;
    // For card 0, clients of cards -1 and 1 give one unknown, which was returned above; two
    // clients of card -1 give two, and neither is chosen.
    if (unknowns > 1)
        reason = std::to_string(unknowns) + " sequencer clients are named \"" +
                 kEmuxSequencerClient + "\" and none says it is card " + std::to_string(card);
    else if (!other_cards.empty())
        reason = Named() + " is card " + std::to_string(other_cards.front()) + "'s, not card " +
                 std::to_string(card) + "'s";
    else
        reason = "the sequencer has no port \"" + std::string(kEmuxSequencerClient) + ":" +
                 kEmuxSequencerPort + "\" (is the Emux synth module snd-emux-synth loaded?)";
    return std::nullopt;
}

EmuxSequencer::EmuxSequencer(std::string device) : device_(std::move(device)) {}

EmuxSequencer::~EmuxSequencer() {
    Close();
}

// May be called when already closed. The null seq_ it leaves is what tells Send to connect.
void EmuxSequencer::Close() {
    if (seq_)
        snd_seq_close(seq_);
    seq_ = nullptr;
    port_ = -1;
}

// Expects seq_ to be null, as Send ensures, since the open overwrites it. The failure returns
// leave it null again, so a later message starts from the beginning.
bool EmuxSequencer::Connect(std::string& reason) {
    const int card = CardIndex(device_);
    if (card < 0) {
        reason = snd_strerror(card);
        return false;
    }
    int error = snd_seq_open(&seq_, "default", SND_SEQ_OPEN_OUTPUT, 0);
    if (error < 0) {
        seq_ = nullptr;
        reason = std::string("the ALSA sequencer cannot be opened: ") + snd_strerror(error);
        return false;
    }
    snd_seq_set_client_name(seq_, kOurName);
    port_ =
        snd_seq_create_simple_port(seq_, kOurName, SND_SEQ_PORT_CAP_READ,
                                   SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
    if (port_ < 0) {
        reason = std::string("the ALSA sequencer gives us no port: ") + snd_strerror(port_);
        Close();
        return false;
    }
    // Listed after our own client is open, because the query goes through its handle.
    // FindEmuxSequencerPort fills `reason` when it finds nothing.
    const auto found = FindEmuxSequencerPort(ListClients(seq_), card, reason);
    if (!found) {
        Close();
        return false;
    }
    dest_ = *found;
    return true;
}

// The event is a copy of the caller's, so the addresses can be filled in here.
bool EmuxSequencer::Send(snd_seq_event_t event, std::string* reason) {
    std::lock_guard<std::mutex> guard(mutex_);
    std::string why;
    if (!seq_ && !Connect(why)) {
        if (reason)
            *reason = device_ + ": " + why;
        return false;
    }
    snd_seq_ev_set_source(&event, static_cast<unsigned char>(port_));
    snd_seq_ev_set_dest(&event, dest_.client, dest_.port);
    snd_seq_ev_set_direct(&event);
    // Bypasses alsa-lib's output buffer, so no drain call has to follow.
    const int error = snd_seq_event_output_direct(seq_, &event);
    if (error < 0) {
        if (reason)
            *reason = device_ + ": " + Named() + " (" + std::to_string(dest_.client) + ":" +
                      std::to_string(dest_.port) + ") takes no message: " + snd_strerror(error);
        // The message that failed is not sent again; the caller gets false and decides.
        Close();
        return false;
    }
    return true;
}

bool EmuxSequencer::ShortMessage(std::uint32_t message, std::string* reason) {
    // A message for which ShortMessageEvent gives no event is dropped and counts as sent.
    const auto event = ShortMessageEvent(message);
    return !event || Send(*event, reason);
}

bool EmuxSequencer::LongMessage(const std::uint8_t* data, std::size_t length, std::string* reason) {
    if (data == nullptr || length == 0)
        return true;
    return Send(SysExEvent(data, length), reason);
}

EmuxSequencer* CurrentSequencer(std::string& error) {
    // A null result alone does not tell the virtual card from a failure. `error` is left untouched
    // for the virtual card, so the caller must pass it in empty.
    const BackendChoice& choice = CurrentBackend();
    if (!choice.error.empty()) {
        error = choice.error;
        return nullptr;
    }
    if (choice.backend != "alsa")
        return nullptr;
    static std::mutex mutex;
    // Never freed, as the card's buses: other threads may be sending.
    static auto* sequencers = new std::map<std::string, std::unique_ptr<EmuxSequencer>>();
    // Guards the map, not the sending: each sequencer has its own mutex for that. Creating one
    // does not connect it; the first message does.
    std::lock_guard<std::mutex> guard(mutex);
    auto& sequencer = (*sequencers)[choice.device];
    if (!sequencer)
        sequencer = std::make_unique<EmuxSequencer>(choice.device);
    return sequencer.get();
}

} // namespace card
