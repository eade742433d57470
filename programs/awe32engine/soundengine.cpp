#include "programs/awe32engine/soundengine.h"

#include "card/card.h"
#include "card/monotonicclock.h"
#include "programs/awe32engine/bankchoice.h"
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
constexpr int kMixerMaster = 0x30, kMixerMidi = 0x34, kMixerGain = 0x42, kMixerTreble = 0x44,
              kMixerBass = 0x46;

bool IsReset(const std::vector<std::uint8_t>& b) {
    // GM System On, GS Reset (any device number), XG System On.
    static const std::vector<std::uint8_t> gm{0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
    if (b == gm)
        return true;
    if (b.size() == 11 && b[0] == 0xF0 && b[1] == 0x41 && b[3] == 0x42 && b[4] == 0x12 &&
        b[5] == 0x40 && b[6] == 0x00 && b[7] == 0x7F && b[8] == 0x00 && b[10] == 0xF7)
        return true;
    return b.size() == 9 && b[0] == 0xF0 && b[1] == 0x43 && (b[2] & 0xF0) == 0x10 && b[3] == 0x4C &&
           b[4] == 0x00 && b[5] == 0x00 && b[6] == 0x7E && b[7] == 0x00 && b[8] == 0xF7;
}

std::uint32_t PeekDword(const awe::RegisterAddress& reg) {
    return card::PeekEmuRegister(reg.pointer, reg.data_port) |
           static_cast<std::uint32_t>(card::PeekEmuRegister(reg.pointer, reg.data_port + 2)) << 16;
}

} // namespace

SoundEngine::SoundEngine(card::EngineShared& shared, card::RingReader& reader, int period_frames)
    : shared_(shared), reader_(reader), period_frames_(period_frames),
      power_cycles_(__atomic_load_n(&shared.power_cycles, __ATOMIC_ACQUIRE)) {
    settings_ = new_fluid_settings();
    fluid_settings_setnum(settings_, "synth.sample-rate", kSampleRate);
    fluid_settings_setint(settings_, "synth.reverb.active", 1);
    fluid_settings_setint(settings_, "synth.chorus.active", 1);
    fluid_settings_setint(settings_, "synth.cpu-cores", 1);
    fluid_settings_setint(settings_, "synth.lock-memory", 0);
    fluid_settings_setstr(settings_, "synth.midi-bank-select", "gs");
    for (auto& buffer : fx_)
        buffer.assign(static_cast<std::size_t>(std::max(period_frames, 4096)), 0.0f);
    last_activity_ns_ = card::MonotonicNowNs();
}

SoundEngine::~SoundEngine() {
    StopCapture();
    {
        std::lock_guard<std::mutex> guard(banks_mutex_);
        banks_.clear();
    }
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
    FollowManager();
    ResetChannels();
    FollowRegisters();
    return true;
}

std::string SoundEngine::mt32_text() const {
    return mt32_bank_ >= 0 ? "MT-32 bank 127 of the SoundFont" : "General MIDI sounds";
}

bool SoundEngine::StartCapture(const std::string& path, std::string* reason) {
    std::lock_guard<std::mutex> guard(capture_mutex_);
    return capture_.Open(path, reason);
}

void SoundEngine::StopCapture() {
    std::lock_guard<std::mutex> guard(capture_mutex_);
    capture_.Close();
}

void SoundEngine::FollowManager() {
    // Looked at without the card's lock: the engine writes nothing to the manager's record.
    const std::uint64_t fingerprint = card::ManagerStateFingerprint();
    if (fingerprint == manager_fingerprint_ && synth_)
        return;
    manager_fingerprint_ = fingerprint;
    const card::ManagerStatus status = card::PeekManagerStatus();
    if (status.emulation != emulation_.load()) {
        emulation_ = status.emulation;
        reselect_ = true;
    }
    std::map<int, std::string> keys;
    std::map<int, std::string> files;
    for (const auto& bank : status.banks) {
        keys[bank.bank] = bank.file + '\n' + std::to_string(bank.size_words) + '\n' +
                          std::to_string(bank.presets);
        files[bank.bank] = bank.file;
    }
    if (keys == bank_keys_ || !synth_)
        return;
    // Take out what was cleared or replaced, then load what is new, outside the lock.
    std::vector<std::unique_ptr<UserBankFont>> gone;
    {
        std::lock_guard<std::mutex> guard(banks_mutex_);
        for (auto it = banks_.begin(); it != banks_.end();) {
            auto key = keys.find(it->first);
            if (key == keys.end() || key->second != bank_keys_[it->first]) {
                gone.push_back(std::move(it->second));
                it = banks_.erase(it);
            } else {
                ++it;
            }
        }
    }
    gone.clear();
    for (const auto& [bank, key] : keys) {
        auto old = bank_keys_.find(bank);
        if (old != bank_keys_.end() && old->second == key)
            continue;
        auto font = std::make_unique<UserBankFont>(synth_, bank, files[bank]);
        if (!font->ok())
            continue; // the manager took it; FluidSynth cannot: this bank stays silent
        std::lock_guard<std::mutex> guard(banks_mutex_);
        banks_[bank] = std::move(font);
    }
    bank_keys_ = keys;
    reselect_ = true;
}

void SoundEngine::Select(int ch) {
    const Channel& c = channels_[ch];
    const auto emulation = static_cast<card::Emulation>(emulation_.load());
    std::lock_guard<std::mutex> guard(banks_mutex_);
    for (const PresetCandidate& candidate :
         PresetCandidates(emulation, ch, c.bank, c.program, mt32_bank_)) {
        if (candidate.source == PresetSource::UserBank) {
            auto it = banks_.find(candidate.bank);
            if (it != banks_.end() && it->second->Preset(candidate.program)) {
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

void SoundEngine::ApplyReverb(const ReverbSettings& s) {
    fluid_synth_set_reverb_group_roomsize(synth_, -1, s.room_size);
    fluid_synth_set_reverb_group_damp(synth_, -1, s.damping);
    fluid_synth_set_reverb_group_width(synth_, -1, s.width);
    fluid_synth_set_reverb_group_level(synth_, -1, s.level);
    echo_on_ = s.echo;
    if (s.echo)
        echo_.Set(s.echo_ms, s.echo_feedback, s.echo_panning, kSampleRate);
}

void SoundEngine::ApplyChorus(const ChorusSettings& s) {
    fluid_synth_set_chorus_group_nr(synth_, -1, s.voices);
    fluid_synth_set_chorus_group_level(synth_, -1, s.level);
    fluid_synth_set_chorus_group_speed(synth_, -1, s.speed_hz);
    fluid_synth_set_chorus_group_depth(synth_, -1, s.depth_ms);
    fluid_synth_set_chorus_group_type(synth_, -1, s.waveform);
}

void SoundEngine::ApplyTone() {
    for (auto& f : mixer_bass_)
        f.Set(Shelf::Kind::Low, kMixerBassHz, ToneGainDb(mixer_.bass), kSampleRate);
    for (auto& f : mixer_treble_)
        f.Set(Shelf::Kind::High, kMixerTrebleHz, ToneGainDb(mixer_.treble), kSampleRate);
    for (auto& f : eq_bass_)
        f.Set(Shelf::Kind::Low, kEqBassHz, EqualizerGainDb(equalizer_.bass), kSampleRate);
    for (auto& f : eq_treble_)
        f.Set(Shelf::Kind::High, kEqTrebleHz, EqualizerGainDb(equalizer_.treble), kSampleRate);
}

// The card's registers as they are now; what changed reaches the synth before this block.
void SoundEngine::FollowRegisters() {
    awe::ReverbParameterBlock reverb;
    for (std::size_t i = 0; i < reverb.words.size(); ++i)
        reverb.words[i] = card::PeekEmuRegister(awe::kReverbRegisters[i].pointer,
                                                awe::kReverbRegisters[i].data_port);
    awe::ChorusParameterBlock chorus;
    for (std::size_t i = 0; i < 3; ++i)
        chorus.words[i] = card::PeekEmuRegister(awe::kChorusRegisters[i].pointer,
                                                awe::kChorusRegisters[i].data_port);
    for (std::size_t j = 0; j < 4; ++j)
        chorus.dwords[j] = PeekDword(awe::kChorusRegisters[3 + j]);
    awe::InitArray words;
    for (int i = 0; i < static_cast<int>(words.size()); ++i) {
        const auto reg = awe::InitArrayAddress(i);
        words[i] = card::PeekEmuRegister(reg.pointer, reg.data_port);
    }
    const MixerLevels mixer =
        DecodeMixer(card::PeekMixerRegister(kMixerMaster), card::PeekMixerRegister(kMixerMidi),
                    card::PeekMixerRegister(kMixerGain), card::PeekMixerRegister(kMixerTreble),
                    card::PeekMixerRegister(kMixerBass));

    const bool first = !registers_known_;
    registers_known_ = true;
    if (first || !(reverb == reverb_)) {
        reverb_ = reverb;
        reverb_settings_ = MapReverb(reverb);
        ApplyReverb(reverb_settings_);
    }
    if (first || !(chorus == chorus_)) {
        chorus_ = chorus;
        ApplyChorus(MapChorus(chorus));
    }
    bool tone = first;
    if (first || words != engine_words_) {
        engine_words_ = words;
        const EqualizerSetting eq = DecodeEqualizer(words);
        tone = tone || !(eq == equalizer_);
        equalizer_ = eq;
    }
    if (first || !(mixer == mixer_)) {
        tone = tone || mixer.bass != mixer_.bass || mixer.treble != mixer_.treble;
        mixer_ = mixer;
        amplitude_ = MixerAmplitude(mixer);
        // FluidSynth takes a gain up to 10; the rest is applied after it.
        fluid_synth_set_gain(synth_,
                             static_cast<float>(std::min(10.0, kReferenceGain * amplitude_)));
    }
    if (tone)
        ApplyTone();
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
    // A power cycle of the card: its notes end and its channels start afresh.
    const std::uint64_t power_cycles = __atomic_load_n(&shared_.power_cycles, __ATOMIC_ACQUIRE);
    if (power_cycles != power_cycles_) {
        power_cycles_ = power_cycles;
        ResetChannels();
    }
    if (reselect_.exchange(false))
        SelectAll();
    FollowRegisters();
    for (auto& buffer : fx_) {
        if (buffer.size() < static_cast<std::size_t>(len))
            buffer.resize(static_cast<std::size_t>(len));
        std::fill(buffer.begin(), buffer.begin() + len, 0.0f);
    }
    const std::uint64_t now = card::MonotonicNowNs();
    // One period after its stamp, less FluidSynth's own 64-frame block, by which an event
    // taken between two calls may come late: the delay then stays within one period.
    const int delay_frames = std::max(0, period_frames_ - fluid_synth_get_internal_bufsize(synth_));
    const std::uint64_t latency_ns = static_cast<std::uint64_t>(delay_frames * 1e9 / kSampleRate);
    int done = 0;
    std::uint64_t played = 0;
    // Each message is played at its place within the block.
    while (done < len) {
        std::uint64_t stamp = 0;
        int until = len;
        if (reader_.PeekStamp(stamp, now)) {
            const std::uint64_t due = stamp + latency_ns;
            const int at =
                due <= now ? 0
                           : static_cast<int>(std::min<std::uint64_t>(
                                 static_cast<std::uint64_t>(len), (due - now) * 441 / 10'000'000));
            if (at <= done) {
                card::RingMessage message;
                reader_.Next(message, now);
                Dispatch(message);
                ++played;
                continue;
            }
            until = std::min(len, at);
        }
        RenderSpan(left, right, done, until - done);
        done = until;
    }
    if (played) {
        __atomic_fetch_add(&shared_.played, played, __ATOMIC_RELAXED);
        last_activity_ns_ = now;
    }
    // The effects: the delay types' echo on the reverb's output, then all into the mix.
    if (echo_on_)
        echo_.Process(fx_[0].data(), fx_[1].data(), len);
    const float extra = amplitude_ * kReferenceGain > 10.0
                            ? static_cast<float>(amplitude_ * kReferenceGain / 10.0)
                            : 1.0f;
    const float mute = amplitude_ == 0.0 ? 0.0f : 1.0f; // master volume 0 is silence
    float* outs[2] = {left, right};
    for (int c = 0; c < 2; ++c) {
        float* o = outs[c];
        for (int i = 0; i < len; ++i) {
            float x = (o[i] + fx_[c][i] + fx_[2 + c][i]) * extra * mute;
            if (!mixer_bass_[c].flat())
                x = mixer_bass_[c].Process(x);
            if (!mixer_treble_[c].flat())
                x = mixer_treble_[c].Process(x);
            if (!eq_bass_[c].flat())
                x = eq_bass_[c].Process(x);
            if (!eq_treble_[c].flat())
                x = eq_treble_[c].Process(x);
            o[i] = x;
        }
    }
    std::unique_lock<std::mutex> guard(capture_mutex_, std::try_to_lock);
    if (guard.owns_lock())
        capture_.Write(left, right, len);
    return FLUID_OK;
}

int SoundEngine::Callback(void* data, int len, int, float*[], int nout, float* out[]) {
    if (nout < 2)
        return FLUID_FAILED;
    return static_cast<SoundEngine*>(data)->Render(len, out[0], out[1]);
}

} // namespace engine
