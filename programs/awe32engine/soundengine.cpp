#include "programs/awe32engine/soundengine.h"

#include "card/card.h"
#include "card/monotonicclock.h"
#include "card/outputlevel.h"
#include "programs/awe32engine/bankchoice.h"
#include "programs/awe32engine/cardeffects.h"
#include "programs/awe32engine/nrpnmap.h"

#include <algorithm>
#include <cstring>

namespace engine {

namespace {

// Corner frequencies of the shelves: the mixer's tone controls and the EMU equalizer.
constexpr double kMixerBassHz = 160.0;
constexpr double kMixerTrebleHz = 5000.0;
constexpr double kEqBassHz = 100.0;
constexpr double kEqTrebleHz = 8000.0;
// What the callback is prepared for, once: blocks, echo lines, rates.
constexpr std::size_t kMaxBlockFrames = 8192;
constexpr double kMaxEchoMs = 2000.0;
constexpr double kMaxSampleRate = 192000.0;
constexpr char kJackClientName[] = "AWE32 Synth";
constexpr int kMixerMaster = 0x30, kMixerMidi = 0x34, kMixerGain = 0x42, kMixerTreble = 0x44,
              kMixerBass = 0x46;

bool IsReset(const std::vector<std::uint8_t>& b) {
    // GM System On, GS Reset (any device number), XG System On.
    static constexpr std::uint8_t kGm[] = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
    if (b.size() == sizeof kGm && std::equal(b.begin(), b.end(), kGm))
        return true;
    if (b.size() == 11 && b[0] == 0xF0 && b[1] == 0x41 && b[3] == 0x42 && b[4] == 0x12 &&
        b[5] == 0x40 && b[6] == 0x00 && b[7] == 0x7F && b[8] == 0x00 && b[10] == 0xF7)
        return true;
    return b.size() == 9 && b[0] == 0xF0 && b[1] == 0x43 && (b[2] & 0xF0) == 0x10 && b[3] == 0x4C &&
           b[4] == 0x00 && b[5] == 0x00 && b[6] == 0x7E && b[7] == 0x00 && b[8] == 0xF7;
}

} // namespace

SoundEngine::SoundEngine(card::EngineShared& shared, card::RingReader& reader, bool limiter)
    : shared_(shared), reader_(reader),
      power_cycles_(__atomic_load_n(&shared.power_cycles, __ATOMIC_ACQUIRE)), limiter_on_(limiter) {
    settings_ = new_fluid_settings();
    fluid_settings_setnum(settings_, "synth.sample-rate", kDefaultSampleRate);
    fluid_settings_setint(settings_, "synth.reverb.active", 1);
    fluid_settings_setint(settings_, "synth.chorus.active", 1);
    fluid_settings_setint(settings_, "synth.cpu-cores", 1);
    fluid_settings_setint(settings_, "synth.lock-memory", 0);
    fluid_settings_setstr(settings_, "synth.midi-bank-select", "gs");
    // Named after the card where the output has names (a JACK client).
    fluid_settings_setstr(settings_, "audio.jack.id", kJackClientName);
    for (auto& buffer : fx_)
        buffer.assign(kMaxBlockFrames, 0.0f);
    echo_.Reserve(kMaxEchoMs, kMaxSampleRate);
    current_banks_ = std::make_unique<BankSet>();
    bank_set_ = current_banks_.get();
    last_activity_ns_ = card::MonotonicNowNs();
}

SoundEngine::~SoundEngine() {
    StopCapture();
    bank_set_ = nullptr;
    retired_sets_.clear();
    retired_fonts_.clear();
    fonts_.clear();
    if (synth_)
        delete_fluid_synth(synth_);
    if (settings_)
        delete_fluid_settings(settings_);
}

bool SoundEngine::Open(const std::string& soundfont, std::string* reason) {
    synth_ = new_fluid_synth(settings_);
    if (!synth_) {
        *reason = "FluidSynth cannot make a synthesizer";
        return false;
    }
    rom_id_ = fluid_synth_sfload(synth_, soundfont.c_str(), 1);
    if (rom_id_ < 0) {
        *reason = "FluidSynth cannot load the SoundFont " + soundfont;
        return false;
    }
    rom_ = fluid_synth_get_sfont_by_id(synth_, rom_id_);
    // An MT-32 bank: bank 127, where GS SoundFonts keep the MT-32 sounds.
    int found = 0;
    for (int p = 0; p < 128; ++p)
        found += fluid_sfont_get_preset(rom_, 127, p) != nullptr;
    mt32_bank_ = found >= 32 ? 127 : -1;
    emulation_ = card::PeekManagerStatus().emulation;
    FollowDriverRate();
    FollowManager();
    ResetChannels();
    FollowRegisters();
    return true;
}

void SoundEngine::FollowDriverRate() {
    double rate = kDefaultSampleRate;
    // The synth's rate, at which the output plays (a JACK server's own, set before it was made).
    if (fluid_settings_getnum(settings_, "synth.sample-rate", &rate) != FLUID_OK || rate < 8000 ||
        rate > kMaxSampleRate)
        return;
    if (rate == rate_.load())
        return;
    rate_ = rate;
    Publish();
}

std::string SoundEngine::mt32_text() const {
    return mt32_bank_ >= 0 ? "MT-32 bank 127 of the SoundFont" : "General MIDI sounds";
}

bool SoundEngine::StartCapture(const std::string& path, std::string* reason) {
    return capture_.Start(path, static_cast<std::uint32_t>(rate_.load()), reason);
}

void SoundEngine::StopCapture() {
    capture_.Stop();
}

void SoundEngine::FollowManager() {
    Reclaim();
    // Looked at without the card's lock: the engine writes nothing to the manager's record.
    const std::uint64_t fingerprint = card::ManagerStateFingerprint();
    if (fingerprint == manager_fingerprint_ && synth_)
        return;
    manager_fingerprint_ = fingerprint;
    const card::ManagerStatus status = card::PeekManagerStatus();
    bool changed = false;
    if (status.emulation != emulation_.load()) {
        emulation_ = status.emulation;
        changed = true;
    }
    std::map<int, std::string> keys;
    std::map<int, std::string> files;
    for (const auto& bank : status.banks) {
        keys[bank.bank] = bank.file + '\n' + std::to_string(bank.size_words) + '\n' +
                          std::to_string(bank.presets);
        files[bank.bank] = bank.file;
    }
    if (synth_ && keys != bank_keys_) {
        // What was cleared or replaced leaves the audio thread's set first, and is freed once
        // the audio thread can no longer hold it.
        const std::uint64_t renders = renders_.load();
        for (auto it = fonts_.begin(); it != fonts_.end();) {
            auto key = keys.find(it->first);
            if (key == keys.end() || key->second != bank_keys_[it->first]) {
                retired_fonts_.push_back({std::move(it->second), renders});
                it = fonts_.erase(it);
            } else {
                ++it;
            }
        }
        for (const auto& [bank, key] : keys) {
            auto old = bank_keys_.find(bank);
            if (old != bank_keys_.end() && old->second == key)
                continue;
            auto font = std::make_unique<UserBankFont>(synth_, bank, files[bank]);
            if (font->ok()) // else the manager took it, FluidSynth cannot: this bank stays silent
                fonts_[bank] = std::move(font);
        }
        bank_keys_ = keys;
        changed = true;
    }
    if (changed)
        PublishBanks();
}

void SoundEngine::PublishBanks() {
    auto set = std::make_unique<BankSet>();
    set->version = current_banks_->version + 1;
    for (const auto& [bank, font] : fonts_)
        set->banks[bank] = font.get();
    bank_set_.store(set.get(), std::memory_order_release);
    retired_sets_.push_back({std::move(current_banks_), renders_.load()});
    current_banks_ = std::move(set);
}

void SoundEngine::Reclaim() {
    // Two callbacks ended since: the one that may have held the old set, and one after it.
    const std::uint64_t renders = renders_.load(std::memory_order_acquire);
    auto done = [renders](const auto& r) { return renders >= r.renders + 2; };
    std::erase_if(retired_sets_, done);
    std::erase_if(retired_fonts_, done);
}

void SoundEngine::Select(int ch) {
    const Channel& c = channels_[ch];
    const auto emulation = static_cast<card::Emulation>(emulation_.load());
    const BankSet* set = bank_set_.load(std::memory_order_acquire);
    for (const PresetCandidate& candidate :
         PresetCandidates(emulation, ch, c.bank, c.program, mt32_bank_)) {
        if (candidate.source == PresetSource::UserBank) {
            auto it = set->banks.find(candidate.bank);
            if (it != set->banks.end() && it->second->Preset(candidate.program)) {
                fluid_synth_program_select(synth_, ch, it->second->font_id(), candidate.bank,
                                           candidate.program);
                return;
            }
        } else if (rom_ && fluid_sfont_get_preset(rom_, candidate.bank, candidate.program)) {
            fluid_synth_program_select(synth_, ch, rom_id_, candidate.bank, candidate.program);
            return;
        }
    }
    fluid_synth_unset_program(synth_, ch); // nothing to play here: silence
}

void SoundEngine::SelectAll() {
    for (int ch = 0; ch < 16; ++ch)
        Select(ch);
}

void SoundEngine::ClearCardNrpn(int ch) {
    for (int index = 0; index < kCardNrpnCount; ++index)
        if (auto gen = CardNrpnOffset(index, 0))
            fluid_synth_set_gen(synth_, ch, gen->generator, 0.0f);
}

void SoundEngine::ResetChannels() {
    fluid_synth_system_reset(synth_);
    for (int ch = 0; ch < 16; ++ch) {
        channels_[ch] = Channel{};
        ClearCardNrpn(ch);
    }
    SelectAll();
}

void SoundEngine::ControlChange(int ch, int controller, int value) {
    Channel& c = channels_[ch];
    switch (controller) {
    case 0: // bank select: taken at the next program change, by the emulation's rule
        c.bank = value;
        return;
    case 32: // the bank's low part: the card has 128 banks
        return;
    case 99:
        c.nrpn_msb = value;
        break;
    case 98:
        c.nrpn_lsb = value;
        break;
    case 101:
    case 100:
        c.nrpn_msb = -1; // a registered parameter: FluidSynth's own (0 is the bend range)
        break;
    case 6:
        c.data_msb = value;
        c.data_lsb = 0;
        break;
    case 38:
        c.data_lsb = value;
        break;
    case 121: // reset all controllers: the card's sound parameters too
        ClearCardNrpn(ch);
        break;
    default:
        break;
    }
    fluid_synth_cc(synth_, ch, controller, value);
    if ((controller == 6 || controller == 38) && c.nrpn_msb == kCardNrpnMsb)
        if (auto gen = CardNrpnOffset(c.nrpn_lsb, CardNrpnValue(c.data_msb, c.data_lsb)))
            fluid_synth_set_gen(synth_, ch, gen->generator, gen->offset);
}

void SoundEngine::Dispatch(const card::RingMessage& message) {
    if (message.is_long) {
        const auto& b = message.bytes;
        if (IsReset(b)) {
            ResetChannels();
        } else if (b.size() >= 2 && b.front() == 0xF0 && b.back() == 0xF7) {
            fluid_synth_sysex(synth_, reinterpret_cast<const char*>(b.data() + 1),
                              static_cast<int>(b.size() - 2), nullptr, nullptr, nullptr, 0);
        }
        return;
    }
    const std::uint32_t m = message.short_message;
    const int status = m & 0xFF, d1 = (m >> 8) & 0x7F, d2 = (m >> 16) & 0x7F;
    const int ch = status & 0x0F;
    switch (status & 0xF0) {
    case 0x80:
        fluid_synth_noteoff(synth_, ch, d1);
        break;
    case 0x90:
        if (d2 == 0)
            fluid_synth_noteoff(synth_, ch, d1);
        else
            fluid_synth_noteon(synth_, ch, d1, d2);
        break;
    case 0xA0:
        fluid_synth_key_pressure(synth_, ch, d1, d2);
        break;
    case 0xB0:
        ControlChange(ch, d1, d2);
        break;
    case 0xC0:
        channels_[ch].program = d1;
        Select(ch);
        break;
    case 0xD0:
        fluid_synth_channel_pressure(synth_, ch, d1);
        break;
    case 0xE0:
        fluid_synth_pitch_bend(synth_, ch, d1 | (d2 << 7));
        break;
    default:
        if (status == 0xFF) // system reset
            ResetChannels();
        break;
    }
}

// The card's registers as they are now: what changed goes to FluidSynth at once and to the
// callback through the decision ring. Nothing is read while the card's change count stands.
void SoundEngine::FollowRegisters() {
    const card::RegisterPeek peek;
    const std::uint32_t changes = peek.Changes();
    if (registers_known_ && changes == register_changes_)
        return;
    register_changes_ = changes;
    const CardEffects effects = PeekCardEffects(peek);
    const awe::ReverbParameterBlock& reverb = effects.reverb;
    const awe::ChorusParameterBlock& chorus = effects.chorus;
    const awe::InitArray& words = effects.engine_words;
    const MixerLevels mixer =
        DecodeMixer(peek.Mixer(kMixerMaster), peek.Mixer(kMixerMidi), peek.Mixer(kMixerGain),
                    peek.Mixer(kMixerTreble), peek.Mixer(kMixerBass));

    const bool first = !registers_known_;
    registers_known_ = true;
    bool changed = first;
    if (first || !(reverb == reverb_)) {
        reverb_ = reverb;
        reverb_settings_ = MapReverb(reverb);
        const ReverbSettings& s = reverb_settings_;
        fluid_synth_set_reverb_group_roomsize(synth_, -1, s.room_size);
        fluid_synth_set_reverb_group_damp(synth_, -1, s.damping);
        fluid_synth_set_reverb_group_width(synth_, -1, s.width);
        fluid_synth_set_reverb_group_level(synth_, -1, s.level);
        changed = true;
    }
    if (first || !(chorus == chorus_)) {
        chorus_ = chorus;
        const ChorusSettings s = MapChorus(chorus);
        fluid_synth_set_chorus_group_nr(synth_, -1, s.voices);
        fluid_synth_set_chorus_group_level(synth_, -1, s.level);
        fluid_synth_set_chorus_group_speed(synth_, -1, s.speed_hz);
        fluid_synth_set_chorus_group_depth(synth_, -1, s.depth_ms);
        fluid_synth_set_chorus_group_type(synth_, -1, s.waveform);
    }
    if (first || words != engine_words_) {
        engine_words_ = words;
        const EqualizerSetting eq = DecodeEqualizer(words);
        changed = changed || !(eq == equalizer_);
        equalizer_ = eq;
    }
    if (first || !(mixer == mixer_)) {
        mixer_ = mixer;
        const double amplitude = MixerAmplitude(mixer) * kReferenceGain;
        // FluidSynth takes a gain up to 10; the rest is applied after it.
        fluid_synth_set_gain(synth_, static_cast<float>(std::min(10.0, amplitude)));
        changed = true;
    }
    if (changed)
        Publish();
}

void SoundEngine::Publish() {
    const double amplitude = MixerAmplitude(mixer_) * kReferenceGain;
    OutputDecision& d = decision_;
    d.rate_hz = rate_.load();
    d.extra = amplitude > 10.0 ? static_cast<float>(amplitude / 10.0) : 1.0f;
    d.mute = amplitude == 0.0 ? 0.0f : 1.0f;
    d.mixer_bass_db = ToneGainDb(mixer_.bass);
    d.mixer_treble_db = ToneGainDb(mixer_.treble);
    d.eq_bass_db = EqualizerGainDb(equalizer_.bass);
    d.eq_treble_db = EqualizerGainDb(equalizer_.treble);
    d.echo = reverb_settings_.echo;
    d.echo_panning = reverb_settings_.echo_panning;
    d.echo_ms = reverb_settings_.echo_ms;
    d.echo_feedback = reverb_settings_.echo_feedback;
    d.limiter = limiter_on_;
    // A full ring means the callback has not run for a while: it takes the newest anyway,
    // since the ring is read to its end; the oldest waiting decision makes room.
    while (!decisions_.Push(d)) {
        OutputDecision stale;
        if (decisions_.Pop(&stale, 1) == 0)
            break;
    }
}

void SoundEngine::TakeDecisions() {
    OutputDecision d;
    bool any = false;
    while (decisions_.Pop(&d, 1) == 1)
        any = true;
    if (!any)
        return;
    const double rate = d.rate_hz;
    if (!decided_ || d.rate_hz != applied_.rate_hz || d.mixer_bass_db != applied_.mixer_bass_db ||
        d.mixer_treble_db != applied_.mixer_treble_db || d.eq_bass_db != applied_.eq_bass_db ||
        d.eq_treble_db != applied_.eq_treble_db) {
        for (auto& f : mixer_bass_)
            f.Set(Shelf::Kind::Low, kMixerBassHz, d.mixer_bass_db, rate);
        for (auto& f : mixer_treble_)
            f.Set(Shelf::Kind::High, kMixerTrebleHz, d.mixer_treble_db, rate);
        for (auto& f : eq_bass_)
            f.Set(Shelf::Kind::Low, kEqBassHz, d.eq_bass_db, rate);
        for (auto& f : eq_treble_)
            f.Set(Shelf::Kind::High, kEqTrebleHz, d.eq_treble_db, rate);
    }
    if (d.echo)
        echo_.Set(d.echo_ms, d.echo_feedback, d.echo_panning, rate);
    limiter_.SetRate(rate);
    applied_ = d;
    decided_ = true;
}

void SoundEngine::RenderSpan(float* left, float* right, int offset, int frames) {
    if (frames <= 0)
        return;
    float* fx[4] = {fx_[0].data() + offset, fx_[1].data() + offset, fx_[2].data() + offset,
                    fx_[3].data() + offset};
    float* out[2] = {left + offset, right + offset};
    fluid_synth_process(synth_, frames, 4, fx, 2, out);
}

int SoundEngine::Render(int len, float* left, float* right) {
    // Longer blocks than the callback was prepared for are rendered in parts.
    if (len > static_cast<int>(kMaxBlockFrames)) {
        for (int done = 0; done < len; done += static_cast<int>(kMaxBlockFrames))
            Render(std::min(len - done, static_cast<int>(kMaxBlockFrames)), left + done,
                   right + done);
        return FLUID_OK;
    }
    block_frames_.store(len, std::memory_order_relaxed);
    TakeDecisions();
    // A power cycle of the card: its notes end and its channels start afresh.
    const std::uint64_t power_cycles = __atomic_load_n(&shared_.power_cycles, __ATOMIC_ACQUIRE);
    if (power_cycles != power_cycles_) {
        power_cycles_ = power_cycles;
        ResetChannels();
    }
    const BankSet* set = bank_set_.load(std::memory_order_acquire);
    if (set->version != banks_seen_) {
        banks_seen_ = set->version;
        SelectAll();
    }
    const std::uint64_t now = card::MonotonicNowNs();
    if (quiet_after_.load(std::memory_order_acquire) ==
            dispatched_.load(std::memory_order_relaxed) + 1 &&
        reader_.Peek(now) == nullptr) {
        // Nothing sounds and nothing is due: silence, without rendering it.
        std::fill(left, left + len, 0.0f);
        std::fill(right, right + len, 0.0f);
        card::PublishOutputLevel(shared_, left, right, len, applied_.rate_hz, now);
        capture_.Write(left, right, len);
        renders_.fetch_add(1, std::memory_order_release);
        return FLUID_OK;
    }
    for (auto& buffer : fx_)
        std::fill(buffer.begin(), buffer.begin() + len, 0.0f);
    const auto rate = static_cast<std::uint64_t>(applied_.rate_hz);
    // One period (this block) after its stamp, less FluidSynth's own 64-frame block, by which
    // an event taken between two calls may come late: the delay then stays within one period.
    const int delay_frames = std::max(0, len - fluid_synth_get_internal_bufsize(synth_));
    const std::uint64_t latency_ns = static_cast<std::uint64_t>(delay_frames) * 1'000'000'000ull /
                                     std::max<std::uint64_t>(rate, 1);
    int done = 0;
    std::uint64_t played = 0;
    // Each message is played at its place within the block.
    while (done < len) {
        int until = len;
        if (const card::RingMessage* message = reader_.Peek(now)) {
            const std::uint64_t due = message->stamp_ns + latency_ns;
            const int at =
                due <= now
                    ? 0
                    : static_cast<int>(std::min<std::uint64_t>(
                          static_cast<std::uint64_t>(len), (due - now) * rate / 1'000'000'000ull));
            if (at <= done) {
                Dispatch(*message);
                reader_.Consume();
                ++played;
                continue;
            }
            until = std::min(len, at);
        }
        RenderSpan(left, right, done, until - done);
        done = until;
    }
    if (played) {
        dispatched_.store(dispatched_.load(std::memory_order_relaxed) + played,
                          std::memory_order_release);
        __atomic_fetch_add(&shared_.played, played, __ATOMIC_RELAXED);
        last_activity_ns_ = now;
    }
    // The effects: the delay types' echo on the reverb's output, then all into the mix.
    if (applied_.echo)
        echo_.Process(fx_[0].data(), fx_[1].data(), len);
    const float gain = applied_.extra * applied_.mute;
    float* outs[2] = {left, right};
    for (int c = 0; c < 2; ++c) {
        float* o = outs[c];
        const float* reverb = fx_[c].data();
        const float* chorus = fx_[2 + c].data();
        for (int i = 0; i < len; ++i)
            o[i] = (o[i] + reverb[i] + chorus[i]) * gain;
        // A shelf at a time over the block: the same samples, without four tests a sample.
        for (Shelf* shelf : {&mixer_bass_[c], &mixer_treble_[c], &eq_bass_[c], &eq_treble_[c]})
            if (!shelf->flat())
                for (int i = 0; i < len; ++i)
                    o[i] = shelf->Process(o[i]);
    }
    if (applied_.limiter)
        limiter_.Process(left, right, len);
    card::PublishOutputLevel(shared_, left, right, len, applied_.rate_hz, now);
    capture_.Write(left, right, len);
    renders_.fetch_add(1, std::memory_order_release);
    return FLUID_OK;
}

void SoundEngine::FollowQuiet(std::uint64_t now_ns) {
    // The count first: a message played after this look makes the verdict stale.
    const std::uint64_t seen = dispatched_.load(std::memory_order_acquire);
    const bool silent = fluid_synth_get_active_voice_count(synth_) == 0;
    const std::uint64_t last = last_activity_ns_.load();
    const bool past_tail = seen == 0 || (now_ns > last && now_ns - last > kQuietAfterNs);
    quiet_after_.store(silent && past_tail ? seen + 1 : 0, std::memory_order_release);
}

int SoundEngine::Callback(void* data, int len, int, float*[], int nout, float* out[]) {
    if (nout < 2)
        return FLUID_FAILED;
    return static_cast<SoundEngine*>(data)->Render(len, out[0], out[1]);
}

} // namespace engine
