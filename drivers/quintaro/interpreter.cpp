#include "drivers/quintaro/interpreter.h"

#include "access/awemanager.h"
#include "access/emu8000.h"
#include "access/mixerchip.h"
#include "platform/windows/ports.h"
#include "platform/windows/profile.h"
#include "platform/windows/userservices.h"
#include "platform/windows/waitcursor.h"
#include "sysex/configmessage.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <span>
#include <stdexcept>
#include <string>

namespace quintaro {

namespace {

// The card is taken at the standard base port: the access layer's EmuBasePort keeps its
// initial 0x620 here, as the driver reads no setting for it.

using Body = std::span<const std::uint8_t>;

constexpr std::size_t kMaxStoredPath = 254;
constexpr int kEqualizerMax = awe::kEqualizerSettings - 1;

// A setting that could not be recorded is a failure of the message, told once the rest of the
// message is applied; the profile functions have noted the file and the system's reason.
[[noreturn]] void NotRecorded() {
    throw std::runtime_error(std::string(kSettingsFile) + " could not be written");
}

bool Record(std::string_view section, std::string_view key, std::string_view value) {
    return platform::WritePrivateProfileString(section, key, value, kSettingsFile);
}

// Register writes that did not reach the card are a failure of the message.
void CheckCardReached() {
    if (const std::string problem = platform::Ports().Problem(); !problem.empty())
        throw std::runtime_error("the card cannot be reached: " + problem);
}

// Closes the manager library at the end of a message that opened it, also when it fails.
struct ManagerClose {
    ManagerClose() = default;
    ManagerClose(const ManagerClose&) = delete;
    ManagerClose& operator=(const ManagerClose&) = delete;
    ~ManagerClose() { awe::AweClose(); }
};

std::string Decimal(int value) {
    char text[12];
    std::snprintf(text, sizeof text, "%d", value);
    return text;
}

void ApplyReverb(Body body) {
    const sysex::Bytes record = sysex::UnpackSevenBit(body);
    // A block holds 56 bytes; whatever a longer body unpacks to beyond them is dropped.
    const std::size_t bytes = std::min(record.size(), sizeof awe::CustomReverb.words);
    for (std::size_t i = 0; i < bytes; ++i) {
        std::uint16_t& word = awe::CustomReverb.words[i / 2];
        if (i % 2 == 0)
            word = static_cast<std::uint16_t>((word & 0xFF00) | record[i]);
        else
            word = static_cast<std::uint16_t>((word & 0x00FF) | (record[i] << 8));
    }
    awe::ApplyCustomReverb();
}

std::uint32_t LittleEndian(const sysex::Bytes& bytes, std::size_t at, std::size_t width) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < width; ++i)
        value |= static_cast<std::uint32_t>(bytes[at + i]) << (8 * i);
    return value;
}

void ApplyChorus(Body body) {
    const sysex::Bytes record = sysex::UnpackSevenBit(body);
    if (record.size() < sysex::kChorusRecordBytes)
        return; // a chorus record cut short is not applied at all
    awe::ChorusParameterBlock& chorus = awe::CustomChorus;
    for (std::size_t i = 0; i < chorus.words.size(); ++i)
        chorus.words[i] = static_cast<std::uint16_t>(LittleEndian(record, 2 * i, 2));
    chorus.dwords[0] = LittleEndian(record, 6, 4);
    chorus.dwords[1] = LittleEndian(record, 10, 4);
    // Messages carry five values; the last two registers always get these.
    chorus.dwords[2] = 0x8000;
    chorus.dwords[3] = 0;
    awe::ApplyCustomChorus();
}

// False when the equalizer could not be recorded.
bool ApplyMixer(Body body) {
    if (body.size() < sysex::kMixerBodyBytes)
        return true;
    const std::uint8_t eq_treble = body[5];
    const std::uint8_t eq_bass = body[6];
    awe::MixerSetMaster(body[0]);
    awe::MixerSetTreble(body[1]);
    awe::MixerSetBass(body[2]);
    awe::MixerSetVoice(body[3]);
    awe::MixerSetMidi(body[4]);
    awe::ApplyEmuEqualizer(eq_bass, eq_treble);
    // SBWIN.INI keeps the equalizer the card has; a setting outside 0..11 was not applied.
    // Treble, then bass, in one write of the file: one wait when another program holds it.
    bool recorded = true;
    if (eq_treble <= kEqualizerMax && eq_bass <= kEqualizerMax) {
        const std::string treble = Decimal(eq_treble);
        const std::string bass = Decimal(eq_bass);
        const platform::ProfileWrite writes[] = {{sbwin::kTreble, treble}, {sbwin::kBass, bass}};
        recorded = platform::WritePrivateProfileStrings(sbwin::kAwe32, writes, kSettingsFile);
    }
    awe::MixerSetGain(body[7]);
    return recorded;
}

void ApplyEmulation(Body body) {
    if (body.empty())
        return;
    const std::uint8_t emulation = body[0];
    if (!awe::AweOpen())
        return;
    const ManagerClose close;
    if (awe::AweGetEmulation() != emulation) {
        platform::WaitCursor wait;
        awe::AweSetEmulation(emulation);
        if (!Record(sbwin::kAwe32, sbwin::kSynthesizer, Decimal(emulation)))
            NotRecorded();
    }
}

void LoadUserBank(int bank, const std::string& path) {
    bool recorded = true;
    if (const auto key = sbwin::UserBankKey(bank)) {
        const std::string stored = platform::GetPrivateProfileString(sbwin::kUserBank, *key, "",
                                                                     kSettingsFile, kMaxStoredPath);
        if (stored == path)
            return; // loaded already
        // Recorded before the load and whatever its outcome.
        recorded = Record(sbwin::kUserBank, *key, path);
    }
    {
        platform::WaitCursor wait;
        if (awe::AweOpen()) {
            awe::AweLoadBank(static_cast<std::uint16_t>(bank), path);
            awe::AweClose();
        }
    }
    if (!recorded)
        NotRecorded();
}

void ClearUserBank(int bank) {
    if (!awe::AweOpen())
        return;
    const ManagerClose close;
    awe::AweClearUserBank(static_cast<std::uint16_t>(bank));
    if (const auto key = sbwin::UserBankKey(bank))
        if (!Record(sbwin::kUserBank, *key, ""))
            NotRecorded();
}

void ApplyUserBank(Body body) {
    if (body.empty())
        return;
    const int bank = body[0];
    const std::string path(body.begin() + 1, body.end());
    // A control character cannot stand in a settings line, and no bank file is named so.
    if (std::any_of(path.begin(), path.end(), [](char c) { return c < 0x20; }))
        return;
    if (path.empty())
        ClearUserBank(bank);
    else
        LoadUserBank(bank, path);
}

} // namespace

void ApplyConfigBuffer(const std::uint8_t* data, std::uint32_t length) {
    const sysex::ConfigPayload payload = sysex::GatherConfigPayload(data, length);
    if (!payload.is_config)
        return;
    const Body body = payload.body();
    switch (payload.kind()) {
    case sysex::kKindReverb:
        ApplyReverb(body);
        CheckCardReached();
        break;
    case sysex::kKindChorus:
        ApplyChorus(body);
        CheckCardReached();
        break;
    case sysex::kKindMixer: {
        const bool recorded = ApplyMixer(body);
        CheckCardReached();
        if (!recorded)
            NotRecorded();
        break;
    }
    case sysex::kKindUserBank:
        ApplyUserBank(body);
        break;
    case sysex::kKindEmulation:
        ApplyEmulation(body);
        break;
    default:
        break;
    }
}

} // namespace quintaro
