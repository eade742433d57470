// awe32ctl: the sound card as a user of this machine sees it. `status` reads the card through
// the ports, as MERIDOLA and QUINTARO do, and prints it as JSON; `reset` powers it off and on.
#include "access/emu8000.h"
#include "access/mixerchip.h"
#include "card/virtualcard.h"
#include "platform/ports.h"
#include "tools/jsonwriter.h"

#include <cstdio>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

namespace {

constexpr const char kUsage[] = R"(Usage: awe32ctl COMMAND
The sound card of the Windows directory ($WINDIR).

Commands:
  status   print the card's state as JSON: base port, mixer levels and registers,
           the effects engine's registers
  reset    power the card off and on

Options:
  -h, --help   show this help
)";

using Arguments = std::vector<std::string>;

int Fail(const std::string& reason) {
    std::cerr << "awe32ctl: " << reason << '\n';
    return 2;
}

// Reaches the card where it sits on the bus.
void AddressTheCard() {
    access::EmuBasePort = card::kBasePort + 0x400;
}

std::uint8_t ReadMixerRegister(std::uint8_t reg) {
    const auto sb_base = static_cast<std::uint16_t>(access::EmuBasePort - 0x400);
    platform::PortOut8(static_cast<std::uint16_t>(sb_base + 4), reg);
    return platform::PortIn8(static_cast<std::uint16_t>(sb_base + 5));
}

std::string HexKey(unsigned number) {
    char key[8];
    std::snprintf(key, sizeof key, "0x%02X", number);
    return key;
}

// One function a key of the report, in the order they are printed.
void StatusBasePort(tools::JsonWriter& json) {
    json.Field("base_port", card::kBasePort);
}

void StatusMixer(tools::JsonWriter& json) {
    json.Object("mixer", [&] {
        json.Field("master", access::MixerGetMaster());
        json.Field("voice", access::MixerGetVoice());
        json.Field("midi", access::MixerGetMidi());
        json.Field("treble", access::MixerGetTreble());
        json.Field("bass", access::MixerGetBass());
        json.Field("gain", access::MixerGetGain());
        json.Object("raw", [&] {
            for (unsigned reg = 0x30; reg <= 0x47; ++reg)
                json.Field(HexKey(reg), ReadMixerRegister(static_cast<std::uint8_t>(reg)));
        });
    });
}

void StatusEmu(tools::JsonWriter& json) {
    json.Object("emu", [&] {
        std::vector<std::uint16_t> reverb;
        for (const auto& reg : access::kReverbRegisters)
            reverb.push_back(access::EmuReadWord(reg.pointer, reg.data_port));
        json.NumberArray("reverb", reverb);

        // Entries 0..2 are words, 3..6 whole 32-bit registers.
        std::vector<std::uint32_t> chorus;
        for (std::size_t i = 0; i < access::kChorusRegisters.size(); ++i) {
            const auto& reg = access::kChorusRegisters[i];
            chorus.push_back(i < 3 ? access::EmuReadWord(reg.pointer, reg.data_port)
                                   : access::EmuReadDword(reg.pointer, reg.data_port));
        }
        json.NumberArray("chorus", chorus);

        std::vector<std::uint16_t> engine;
        for (int i = 0; i < static_cast<int>(access::BaseInitArray.size()); ++i) {
            const auto reg = access::InitArrayAddress(i);
            engine.push_back(access::EmuReadWord(reg.pointer, reg.data_port));
        }
        json.NumberArray("engine", engine);
    });
}

using StatusSection = void (*)(tools::JsonWriter&);
const StatusSection kStatusSections[] = {StatusBasePort, StatusMixer, StatusEmu};

bool CardOnTheBus() {
    const std::string error = card::StateError();
    if (error.empty())
        return true;
    std::cerr << "awe32ctl: the card cannot be reached: " << error << '\n';
    return false;
}

int Status(const Arguments& args) {
    if (!args.empty())
        return Fail("status takes no arguments, got '" + args.front() + "'");
    if (!CardOnTheBus())
        return 1;
    AddressTheCard();
    tools::JsonWriter json(std::cout);
    json.BeginObject();
    for (StatusSection section : kStatusSections)
        section(json);
    json.EndObject();
    json.Finish();
    return std::cout.good() ? 0 : 1;
}

int Reset(const Arguments& args) {
    if (!args.empty())
        return Fail("reset takes no arguments, got '" + args.front() + "'");
    if (!CardOnTheBus())
        return 1;
    card::PowerCycle();
    return 0;
}

struct Command {
    const char* name;
    int (*run)(const Arguments& args);
};
const Command kCommands[] = {{"status", Status}, {"reset", Reset}};

} // namespace

int main(int argc, char** argv) {
    Arguments words(argv + 1, argv + argc);
    for (const auto& word : words)
        if (word == "-h" || word == "--help") {
            std::cout << kUsage;
            return 0;
        }
    if (words.empty())
        return Fail("no command given (try --help)");
    const std::string name = words.front();
    const Arguments rest(words.begin() + 1, words.end());
    try {
        for (const Command& command : kCommands)
            if (name == command.name)
                return command.run(rest);
    } catch (const std::exception& e) {
        std::cerr << "awe32ctl: " << e.what() << '\n';
        return 1;
    }
    return Fail("unknown command '" + name + "' (try --help)");
}
