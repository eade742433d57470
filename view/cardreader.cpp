/*
 * Gathers the state of the card into one snapshot that is updated in place. Refresh first drains
 * the MIDI ring into the channel model, then works out the lights, the level and the counters, and
 * last lets RefreshSlow poll the manager, engine, effects, bridge and recorder about twice a
 * second. Two version counters tell a viewer what to redraw: channels_version for channels and
 * lights, slow_version for the rest. The object must have mapped the shared memory in its
 * constructor; otherwise Refresh only stamps the time.
 */
#include "view/cardreader.h"

#include "access/emu8000.h"
#include "card/virtualcard.h"
#include "platform/windows/windir.h"
#include "programs/awe32engine/effectmap.h"
#include "view/instrumentnames.h"

namespace view {

namespace {

constexpr std::uint64_t kSlowIntervalNs = 500'000'000;

// high_word is an offset added to the data port: 2 reaches the upper half of a 32-bit register, 0
// reads the lower half or a 16-bit register.
std::uint16_t PeekRegister(const awe::RegisterAddress& reg, int high_word = 0) {
    return card::PeekEmuRegister(reg.pointer,
                                 static_cast<std::uint16_t>(reg.data_port + high_word));
}

// These comparisons decide whether slow_version moves. A field that is to be shown must be listed
// here, or a change in it alone will not reach the panel. Ports are compared by their number only.
bool SameBridge(const platform::MidiBridgeStatus& a, const platform::MidiBridgeStatus& b) {
    return a.pid == b.pid && a.received == b.received && a.delivered == b.delivered &&
           a.dropped_incomplete == b.dropped_incomplete && a.dropped_flood == b.dropped_flood &&
           a.dropped_undelivered == b.dropped_undelivered && a.ports.size() == b.ports.size();
}

bool SameEngine(const card::EngineStatus& a, const card::EngineStatus& b) {
    return a.state == b.state && a.output == b.output && a.reason == b.reason && a.pid == b.pid &&
           a.soundfont == b.soundfont && a.period_frames == b.period_frames;
}

bool SameRecorder(const card::RecorderStatus& a, const card::RecorderStatus& b) {
    return a.state == b.state && a.path == b.path && a.result == b.result && a.events == b.events &&
           a.lost == b.lost && a.finished == b.finished;
}

} // namespace

EffectsState ReadEffects() {
    awe::ReverbParameterBlock reverb;
    for (std::size_t i = 0; i < reverb.words.size(); ++i)
        reverb.words[i] = PeekRegister(awe::kReverbRegisters[i]);
    // The chorus block: three words, then four registers of two words.
    awe::ChorusParameterBlock chorus;
    for (std::size_t i = 0; i < chorus.words.size(); ++i)
        chorus.words[i] = PeekRegister(awe::kChorusRegisters[i]);
    for (std::size_t j = 0; j < chorus.dwords.size(); ++j) {
        const auto& reg = awe::kChorusRegisters[chorus.words.size() + j];
        // A double word is put together from two 16-bit reads, low half first: 0x5678 and then
        // 0x1234 give 0x12345678.
        chorus.dwords[j] = PeekRegister(reg) | static_cast<std::uint32_t>(PeekRegister(reg, 2))
                                                   << 16;
    }
    awe::InitArray words;
    for (int i = 0; i < static_cast<int>(words.size()); ++i)
        words[static_cast<std::size_t>(i)] = PeekRegister(awe::InitArrayAddress(i));
    EffectsState effects;
    // The nearest type is found first, then the block is compared with that preset word for word;
    // a single differing register is enough to set the custom flag.
    effects.reverb_type = engine::NearestReverbType(reverb);
    effects.reverb_custom =
        !(reverb == awe::kReverbPresets[static_cast<std::size_t>(effects.reverb_type)]);
    effects.chorus_type = engine::NearestChorusType(chorus);
    effects.chorus_custom =
        !(chorus == awe::kChorusPresets[static_cast<std::size_t>(effects.chorus_type)]);
    const engine::EqualizerSetting eq = engine::DecodeEqualizer(words);
    effects.eq_bass = eq.bass;
    effects.eq_treble = eq.treble;
    return effects;
}

CardReader::CardReader() {
    // On failure error_ holds the reason and reader_ stays null, which is why Refresh tests
    // shared_ before it calls Follow.
    shared_ = card::MapEngineShared(&error_);
    if (!shared_)
        return;
    // What the ring still holds tells the channels' state before the view started.
    reader_ = std::make_unique<card::RingReader>(shared_->ring, card::RingReader::kFollower);
    reader_->SkipOlderThan(0);
    // Taken as the starting point, so that only a power cycle after this moment resets the model.
    power_cycles_ = __atomic_load_n(&shared_->power_cycles, __ATOMIC_ACQUIRE);
    // Room for the longest ring message is set aside once, so that following long messages need
    // not allocate at each frame.
    message_.bytes.reserve(card::kMaxRingMessage);
    // No channel can have this key, since a MIDI program is at most 127 and the low byte here is
    // 255. The first Rename therefore labels each channel.
    named_.fill(0xFFFF);
}

bool CardReader::Follow(std::uint64_t now_ns) {
    bool moved = false;
    const std::uint64_t cycles = __atomic_load_n(&shared_->power_cycles, __ATOMIC_ACQUIRE);
    // A power cycle clears the model before the waiting messages are applied, so these build on
    // the fresh state. It counts as movement even when no message follows.
    if (cycles != power_cycles_) {
        power_cycles_ = cycles;
        model_.Reset();
        moved = true;
    }
    while (reader_->Next(message_, now_ns)) {
        moved = true;
        if (message_.is_long)
            model_.ApplyLong(message_.bytes.data(), message_.bytes.size());
        else
            model_.ApplyShort(message_.short_message, message_.stamp_ns);
    }
    return moved;
}

void CardReader::Rename(bool all) {
    bool renamed = false;
    for (int ch = 0; ch < kChannels; ++ch) {
        const ChannelState& c = model_.channel(ch);
        // Bank and program share one number, so a single comparison finds a change in either: bank
        // 1, program 5 gives 0x0105. `all` overrides it when the manager's banks changed, because
        // the same key may then carry another name.
        const auto key = static_cast<std::uint16_t>(c.bank << 8 | c.program);
        if (!all && named_[static_cast<std::size_t>(ch)] == key)
            continue;
        named_[static_cast<std::size_t>(ch)] = key;
        snapshot_.names[static_cast<std::size_t>(ch)] =
            InstrumentLabel(snapshot_.manager, ch, c.bank, c.program);
        renamed = true;
    }
    // One step for the whole pass, however many channels were renamed. RefreshSlow may cause
    // another in the same frame, which does no harm as viewers only test for a difference.
    if (renamed)
        ++snapshot_.slow_version;
}

bool CardReader::RefreshSlow(std::uint64_t now_ns) {
    bool changed = false;
    const bool slow = now_ns >= next_slow_ns_;
    // The banks' fingerprint reads 32 K of the manager's record: at the slow pace too.
    const std::uint64_t fingerprint = slow ? card::ManagerStateFingerprint() : manager_fingerprint_;
    const bool manager_changed = fingerprint != manager_fingerprint_;
    if (manager_changed) {
        manager_fingerprint_ = fingerprint;
        snapshot_.manager = card::PeekManagerStatus();
        changed = true;
    }
    // Runs at each frame, ahead of the slow gate, so a program change gets its new name at once.
    // It must follow the manager's update, since the labels are looked up in snapshot_.manager.
    Rename(manager_changed);
    if (!slow)
        return changed;
    next_slow_ns_ = now_ns + kSlowIntervalNs;
    card::EngineStatus engine = card::ReadEngineStatus();
    if (!SameEngine(engine, snapshot_.engine)) {
        snapshot_.engine = std::move(engine);
        changed = true;
    }
    const EffectsState effects = ReadEffects();
    if (!(effects == snapshot_.effects)) {
        snapshot_.effects = effects;
        changed = true;
    }
    // Memory used and free changes with the banks: part of the manager's status.
    const auto windir = platform::WindowsDirectory();
    const bool running = platform::MidiBridgeRunning(windir);
    // Starts out blank, so the counts of a bridge that has stopped, or whose status cannot be
    // read, do not linger in the snapshot.
    platform::MidiBridgeStatus bridge;
    if (running)
        bridge = platform::ReadMidiBridgeStatus(windir).value_or(platform::MidiBridgeStatus{});
    if (running != snapshot_.bridge_running || !SameBridge(bridge, snapshot_.bridge)) {
        snapshot_.bridge_running = running;
        snapshot_.bridge = std::move(bridge);
        changed = true;
    }
    card::RecorderStatus recorder = card::ReadRecorderStatus();
    if (!SameRecorder(recorder, snapshot_.recorder)) {
        snapshot_.recorder = std::move(recorder);
        changed = true;
    }
    return changed;
}

const CardSnapshot& CardReader::Refresh(std::uint64_t now_ns) {
    snapshot_.now_ns = now_ns;
    if (!shared_)
        return snapshot_;
    bool moved = Follow(now_ns);
    if (moved)
        snapshot_.channels = model_.channels();
    // A light can go out by the passing of time alone, so the lights are checked even when no
    // message came; a change there moves channels_version as well.
    for (int ch = 0; ch < kChannels; ++ch) {
        const bool lit = model_.Lit(ch, now_ns);
        moved |= lit != snapshot_.lit[static_cast<std::size_t>(ch)];
        snapshot_.lit[static_cast<std::size_t>(ch)] = lit;
    }
    if (moved)
        ++snapshot_.channels_version;
    snapshot_.level = card::ReadOutputLevel(*shared_, now_ns);
    // Relaxed loads are enough: the counters are only displayed, and no other data is read on the
    // strength of their values.
    snapshot_.received = __atomic_load_n(&shared_->ring.appended, __ATOMIC_RELAXED);
    snapshot_.engine_dropped = __atomic_load_n(&shared_->ring.dropped, __ATOMIC_RELAXED);
    snapshot_.view_lost = reader_->lost();
    if (RefreshSlow(now_ns))
        ++snapshot_.slow_version;
    return snapshot_;
}

} // namespace view
