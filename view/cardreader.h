#pragma once
// The card as the view shows it, read without the card's lock and without a trace in its
// records: the MIDI ring followed by a reader of the view's own (the engine's reader, its
// position and its counts stay untouched), the engine's meter and status, the manager's banks,
// the effects engine's registers, the bridge and the recorder. One snapshot, refreshed in place:
// the channels, the lights and the meter at every frame without an allocation, the rest at a
// slower pace and only when it changed.
#include "card/enginestate.h"
#include "card/managerstate.h"
#include "card/outputlevel.h"
#include "card/recorderstate.h"
#include "programs/midibridge/bridgestatus.h"
#include "view/channelmodel.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace view {

struct EffectsState {
    int reverb_type = 0;        // the nearest built-in type
    bool reverb_custom = false; // the registers hold no built-in type exactly
    int chorus_type = 0;
    bool chorus_custom = false;
    int eq_bass = 5; // 0..11, 5 flat
    int eq_treble = 5;
    friend bool operator==(const EffectsState&, const EffectsState&) = default;
};

struct CardSnapshot {
    // At every frame.
    std::uint64_t now_ns = 0;
    std::array<ChannelState, kChannels> channels{};
    std::array<bool, kChannels> lit{};
    std::uint64_t channels_version = 0; // counts the frames where a channel or light changed
    card::OutputLevel level;
    std::uint64_t received = 0;       // messages the card received
    std::uint64_t engine_dropped = 0; // lost by the engine's reader, or too long
    std::uint64_t view_lost = 0;      // messages the view could not follow
    // When they change (slow_version counts the changes).
    std::uint64_t slow_version = 0;
    std::array<std::string, kChannels> names;
    card::EngineStatus engine;
    card::ManagerStatus manager;
    EffectsState effects;
    bool bridge_running = false;
    platform::MidiBridgeStatus bridge;
    card::RecorderStatus recorder;
};

class CardReader {
public:
    CardReader();
    // Empty when the card's records can be read; else why not.
    const std::string& error() const { return error_; }

    // Follows what arrived since the last call and returns the snapshot of `now_ns`.
    const CardSnapshot& Refresh(std::uint64_t now_ns);
    // The slow part at once (after the view itself started or stopped the recorder).
    void RefreshSlowNow() { next_slow_ns_ = 0; }
    const CardSnapshot& snapshot() const { return snapshot_; }

private:
    // Whether any channel took a message.
    bool Follow(std::uint64_t now_ns);
    bool RefreshSlow(std::uint64_t now_ns);
    void Rename(bool all);

    card::EngineShared* shared_ = nullptr;
    std::unique_ptr<card::RingReader> reader_;
    std::string error_;
    ChannelModel model_;
    card::RingMessage message_;
    std::uint64_t power_cycles_ = 0;
    std::uint64_t manager_fingerprint_ = ~0ull;
    std::uint64_t next_slow_ns_ = 0;
    std::array<std::uint16_t, kChannels> named_{}; // bank << 8 | program as last named
    CardSnapshot snapshot_;
};

// The reverb, chorus and equalizer the effects engine's registers hold now.
EffectsState ReadEffects();

} // namespace view
