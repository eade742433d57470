#include "drivers/quintaro/interpreter.h"

#include "access/awemanager.h"
#include "access/mixerchip.h"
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
void CheckCardReached(const DriverState& driver) {
    if (const std::string problem = driver.ports.Bus().Problem(); !problem.empty())
        throw std::runtime_error("the card cannot be reached: " + problem);
}

// Closes the manager library at the end of a message that opened it, also when it fails.
struct ManagerClose {
    explicit ManagerClose(awe::AweManager& manager) : manager_(manager) {}
    ManagerClose(const ManagerClose&) = delete;
    ManagerClose& operator=(const ManagerClose&) = delete;
    ~ManagerClose() { manager_.AweClose(); }

private:
    awe::AweManager& manager_;
};

std::string Decimal(int value) {
    char text[12];
    std::snprintf(text, sizeof text, "%d", value);
    return text;
}

void ApplyReverb(DriverState& driver, Body body) {
    const sysex::Bytes record = sysex::UnpackSevenBit(body);
    // A block holds 56 bytes; whatever a longer body unpacks to beyond them is dropped.
    const std::size_t bytes = std::min(record.size(), sizeof driver.effects.CustomReverb.words);
    for (std::size_t i = 0; i < bytes; ++i) {
        std::uint16_t& word = driver.effects.CustomReverb.words[i / 2];
        if (i % 2 == 0)
            word = static_cast<std::uint16_t>((word & 0xFF00) | record[i]);
        else
            word = static_cast<std::uint16_t>((word & 0x00FF) | (record[i] << 8));
    }
    driver.effects.ApplyCustomReverb();
}

std::uint32_t LittleEndian(const sysex::Bytes& bytes, std::size_t at, std::size_t width) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < width; ++i)
        value |= static_cast<std::uint32_t>(bytes[at + i]) << (8 * i);
    return value;
}

void ApplyChorus(DriverState& driver, Body body) {
    const sysex::Bytes record = sysex::UnpackSevenBit(body);
    if (record.size() < sysex::kChorusRecordBytes)
        return; // a chorus record cut short is not applied at all
    awe::ChorusParameterBlock& chorus = driver.effects.CustomChorus;
    for (std::size_t i = 0; i < chorus.words.size(); ++i)
        chorus.words[i] = static_cast<std::uint16_t>(LittleEndian(record, 2 * i, 2));
    chorus.dwords[0] = LittleEndian(record, 6, 4);
    chorus.dwords[1] = LittleEndian(record, 10, 4);
    // Messages carry five values; the last two registers always get these.
    chorus.dwords[2] = 0x8000;
    chorus.dwords[3] = 0;
    driver.effects.ApplyCustomChorus();
}

// False when the equalizer could not be recorded.
bool ApplyMixer(DriverState& driver, Body body) {
    if (body.size() < sysex::kMixerBodyBytes)
        return true;
    const std::uint8_t eq_treble = body[5];
    const std::uint8_t eq_bass = body[6];
    awe::MixerSetMaster(driver.ports, body[0]);
    awe::MixerSetTreble(driver.ports, body[1]);
    awe::MixerSetBass(driver.ports, body[2]);
    awe::MixerSetVoice(driver.ports, body[3]);
    awe::MixerSetMidi(driver.ports, body[4]);
    driver.effects.ApplyEmuEqualizer(eq_bass, eq_treble);
    // SBWIN.INI keeps the equalizer the card has; a setting outside 0..11 was not applied.
    // Treble, then bass, in one write of the file: one wait when another program holds it.
    bool recorded = true;
    if (eq_treble <= kEqualizerMax && eq_bass <= kEqualizerMax) {
        const std::string treble = Decimal(eq_treble);
        const std::string bass = Decimal(eq_bass);
        const platform::ProfileWrite writes[] = {{sbwin::kTreble, treble}, {sbwin::kBass, bass}};
        recorded = platform::WritePrivateProfileStrings(sbwin::kAwe32, writes, kSettingsFile);
    }
    awe::MixerSetGain(driver.ports, body[7]);
    return recorded;
}

void ApplyEmulation(DriverState& driver, Body body) {
    if (body.empty())
        return;
    const std::uint8_t emulation = body[0];
    awe::AweManager manager(driver.reporter);
    if (!manager.AweOpen())
        return;
    const ManagerClose close(manager);
    if (manager.AweGetEmulation() != emulation) {
        platform::WaitCursor wait;
        manager.AweSetEmulation(emulation);
        if (!Record(sbwin::kAwe32, sbwin::kSynthesizer, Decimal(emulation)))
            NotRecorded();
    }
}

void LoadUserBank(DriverState& driver, int bank, const std::string& path) {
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
        awe::AweManager manager(driver.reporter);
        if (manager.AweOpen()) {
            manager.AweLoadBank(static_cast<std::uint16_t>(bank), path);
            manager.AweClose();
        }
    }
    if (!recorded)
        NotRecorded();
}

void ClearUserBank(DriverState& driver, int bank) {
    awe::AweManager manager(driver.reporter);
    if (!manager.AweOpen())
        return;
    const ManagerClose close(manager);
    manager.AweClearUserBank(static_cast<std::uint16_t>(bank));
    if (const auto key = sbwin::UserBankKey(bank))
        if (!Record(sbwin::kUserBank, *key, ""))
            NotRecorded();
}

void ApplyUserBank(DriverState& driver, Body body) {
    if (body.empty())
        return;
    const int bank = body[0];
    const std::string path(body.begin() + 1, body.end());
    // A control character cannot stand in a settings line, and no bank file is named so.
    if (std::any_of(path.begin(), path.end(), [](char c) { return c < 0x20; }))
        return;
    if (path.empty())
        ClearUserBank(driver, bank);
    else
        LoadUserBank(driver, bank, path);
}

} // namespace

void ApplyConfigBuffer(DriverState& driver, const std::uint8_t* data, std::uint32_t length) {
    const sysex::ConfigPayload payload = sysex::GatherConfigPayload(data, length);
    if (!payload.is_config)
        return;
    const Body body = payload.body();
    switch (payload.kind()) {
    case sysex::kKindReverb:
        ApplyReverb(driver, body);
        CheckCardReached(driver);
        break;
    case sysex::kKindChorus:
        ApplyChorus(driver, body);
        CheckCardReached(driver);
        break;
    case sysex::kKindMixer: {
        const bool recorded = ApplyMixer(driver, body);
        CheckCardReached(driver);
        if (!recorded)
            NotRecorded();
        break;
    }
    case sysex::kKindUserBank:
        ApplyUserBank(driver, body);
        break;
    case sysex::kKindEmulation:
        ApplyEmulation(driver, body);
        break;
    default:
        break;
    }
}

} // namespace quintaro
