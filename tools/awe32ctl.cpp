// awe32ctl: the sound card as a user of this machine sees it. `status` reads the card through
// the ports, as MERIDOLA and QUINTARO do, and prints it as JSON; `reset` powers it off and on.
#include "access/cardports.h"
#include "access/emu8000.h"
#include "access/mixerchip.h"
#include "card/card.h"
#include "card/enginestate.h"
#include "card/managerstate.h"
#include "card/recorderstate.h"
#include "card/synth.h"
#include "platform/program/commandline.h"
#include "platform/windows/windir.h"
#include "programs/midibridge/bridgestatus.h"
#include "programs/midirecorder/recordercontrol.h"
#include "tools/jsonwriter.h"

#include <cstdio>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

namespace {

// `StandardOption` gets this text in `main`. The 28672 below is plain text, while `Memory` takes
// its limit from `card::kMaxSoundMemoryWords`, so a change of that constant has to be repeated
// here.
constexpr const char kUsage[] = R"(Usage: awe32ctl COMMAND
The sound card of the Windows directory ($WINDIR).

Commands:
  status   print the card's state as JSON: base port, mixer levels and
           registers, the effects engine's registers, sound memory, emulation,
           user banks and the MIDI messages the synthesizer received, and the
           MIDI bridge: whether it runs, its ports, the messages it received,
           delivered and dropped, and which backend runs the card (the virtual
           card or a real one through ALSA: AWE32HW.INI [Card]) and why
  reset    power the card off and on
  engine start|stop|status
           start the card's sound engine (and wait until it plays or says why
           it is silent), stop it (and wait until it has ended), or print its
           state
  record start FILE|stop|status
           record what the card receives, from every program, into FILE (a
           Standard MIDI File, written when the recording stops), stop and
           write it, or print whether and where the card records
  memory --total-k N
           install N K of sound memory (0 to 28672; not below what the loaded
           user banks take)

Options:
  -h, --help   show this help
  --version    show the version
)";

using Arguments = std::vector<std::string>;

// Exit code 2 stands for bad arguments and for a request that the card, engine or recorder turned
// down. A card that cannot be reached, a failed write or an exception ends in 1 instead.
int Fail(const std::string& reason) {
    std::cerr << "awe32ctl: " << reason << '\n';
    return 2;
}

std::uint8_t ReadMixerRegister(const awe::CardPorts& ports, std::uint8_t reg) {
    // Undoes the 0x400 that `Status` adds for `SetEmuBasePort`. With a base of 0x220 the EMU port
    // is 0x620, so the index goes to 0x224 and the data comes from 0x225.
    const auto sb_base = static_cast<std::uint16_t>(ports.EmuBasePort() - 0x400);
    platform::PortBus& bus = ports.Bus();
    // Were another program to select its own register between the two accesses, the read would
    // return that register's value. The guard lives until the function returns, so it covers the
    // `In8` in the return statement too.
    platform::InterruptsDisabled guard(bus); // index and data as one operation
    bus.Out8(static_cast<std::uint16_t>(sb_base + 4), reg);
    return bus.In8(static_cast<std::uint16_t>(sb_base + 5));
}

// Pads to two digits, so 5 gives "0x05". The buffer holds "0x", five digits and the terminator; a
// longer number would be cut short, but the mixer registers need only two digits.
std::string HexKey(unsigned number) {
    char key[8];
    std::snprintf(key, sizeof key, "0x%02X", number);
    return key;
}

// Which backend runs the card, and why.
void StatusCard(tools::JsonWriter& json, const awe::CardPorts&) {
    const card::BackendStatus status = card::ReadBackendStatus();
    json.Object("card", [&] {
        json.Field("backend", status.backend);
        json.Field("device", status.device);
        json.Field("reason", status.reason);
        json.ValueArray("unexposed", status.unexposed);
    });
}

// One function a key of the report, in the order they are printed.
void StatusBasePort(tools::JsonWriter& json, const awe::CardPorts&) {
    json.Field("base_port", card::kBasePort);
}

void StatusMixer(tools::JsonWriter& json, const awe::CardPorts& ports) {
    json.Object("mixer", [&] {
        json.Field("master", awe::MixerGetMaster(ports));
        json.Field("voice", awe::MixerGetVoice(ports));
        json.Field("midi", awe::MixerGetMidi(ports));
        json.Field("treble", awe::MixerGetTreble(ports));
        json.Field("bass", awe::MixerGetBass(ports));
        json.Field("gain", awe::MixerGetGain(ports));
        json.Object("raw", [&] {
            // Both ends are included, which makes 24 registers, keyed "0x30" to "0x47". The levels
            // above come from the access library, while these are the bare register bytes, so the
            // two can be compared.
            for (unsigned reg = 0x30; reg <= 0x47; ++reg)
                json.Field(HexKey(reg), ReadMixerRegister(ports, static_cast<std::uint8_t>(reg)));
        });
    });
}

void StatusEmu(tools::JsonWriter& json, const awe::CardPorts& ports) {
    json.Object("emu", [&] {
        std::vector<std::uint16_t> reverb;
        for (const auto& reg : awe::kReverbRegisters)
            reverb.push_back(awe::EmuReadWord(ports, reg.pointer, reg.data_port));
        json.ValueArray("reverb", reverb);

        // Entries 0..2 are words, 3..6 whole 32-bit registers.
        std::vector<std::uint32_t> chorus;
        // The split at 3 follows the order of `kChorusRegisters`: moving an entry across it would
        // read a register at the wrong width. The words are widened, so one 32-bit vector holds
        // both kinds.
        for (std::size_t i = 0; i < awe::kChorusRegisters.size(); ++i) {
            const auto& reg = awe::kChorusRegisters[i];
            chorus.push_back(i < 3 ? awe::EmuReadWord(ports, reg.pointer, reg.data_port)
                                   : awe::EmuReadDword(ports, reg.pointer, reg.data_port));
        }
        json.ValueArray("chorus", chorus);

        std::vector<std::uint16_t> engine;
        // `BaseInitArray` gives only the number of entries here. `InitArrayAddress` turns each
        // index into a register address, and the printed value is what the card holds there now,
        // not what the table would write.
        for (int i = 0; i < static_cast<int>(awe::BaseInitArray.size()); ++i) {
            const auto reg = awe::InitArrayAddress(i);
            engine.push_back(awe::EmuReadWord(ports, reg.pointer, reg.data_port));
        }
        json.ValueArray("engine", engine);
    });
}

// Sizes in K as the manager binding reports them: words divided by 512.
void StatusMemory(tools::JsonWriter& json, const awe::CardPorts&) {
    const card::ManagerStatus status = card::ReadManagerStatus();
    json.Object("memory", [&] {
        // The division drops a part of a K: 262144 words print as 512, and 1000 words as 1.
        // `Memory` does the reverse when it multiplies its argument by 512.
        json.Field("total_k", static_cast<std::int32_t>(status.memory.total_words) / 512);
        json.Field("free_k", static_cast<std::int32_t>(status.memory.free_words) / 512);
    });
    // Written after the memory object is closed, so it becomes a key of its own at the top level
    // of the report.
    json.Field("emulation", status.emulation);
}

// Bank descriptions are Windows text; bytes above 0x7F are shown as the Latin-1 characters.
std::string Utf8FromLatin1(const std::string& text) {
    std::string out;
    // The loop variable is unsigned because a plain `char` may be negative above 0x7F, which would
    // pass the test below and skip the conversion.
    for (unsigned char c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            // The shift binds tighter than the `|`, so the lead byte carries the top two bits and
            // the next byte the lower six. 0xE9 becomes 0xC3 0xA9.
            out += static_cast<char>(0xC0 | c >> 6);
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

void StatusBanks(tools::JsonWriter& json, const awe::CardPorts&) {
    // A second read, separate from the one in `StatusMemory`, so a bank loaded between the two
    // shows up here but not in the free memory printed before.
    const card::ManagerStatus status = card::ReadManagerStatus();
    json.Key("banks");
    json.BeginArray();
    for (const auto& bank : status.banks) {
        json.BeginObject();
        json.Field("bank", bank.bank);
        json.Field("file", bank.file);
        // `JsonWriter` passes bytes above 0x7F through unchanged, so the text has to be UTF-8
        // before it gets there.
        json.Field("description", Utf8FromLatin1(bank.description));
        json.Field("presets", bank.presets);
        json.EndObject();
    }
    json.EndArray();
}

// Read before anything is printed, so that a record that cannot be read fails the command.
card::SynthStatus g_synth_status;

// The shared section signature has no room for a status argument or an error result. `Status`
// therefore fills `g_synth_status` and checks its error before it calls any section.
void StatusMidi(tools::JsonWriter& json, const awe::CardPorts&) {
    const card::SynthStatus& status = g_synth_status;
    json.Object("midi", [&] {
        json.Field("received", status.received);
        json.Key("last");
        json.BeginArray();
        for (const auto& message : status.last)
            json.Value(message);
        json.EndArray();
    });
}

// One JSON object on standard output; the exit code says whether it was written.
template <typename Fill> int PrintObject(Fill fill) {
    // `fill` adds members to an object that is already open and must close whatever it opens
    // itself, since `EndObject` closes the innermost level.
    tools::JsonWriter json(std::cout);
    json.BeginObject();
    fill(json);
    json.EndObject();
    json.Finish();
    return std::cout.good() ? 0 : 1;
}

// The sound engine: whether it runs, what it plays through and, when silent, why.
void EngineFields(tools::JsonWriter& json, const card::EngineStatus& status) {
    // Used both for the "engine" object of `status` and for the whole output of the `engine`
    // command, so a field added or renamed here changes both.
    json.Field("state", status.state);
    json.Field("output", status.output);
    json.Field("soundfont", status.soundfont);
    json.Field("reason", status.reason);
    json.Field("mt32", status.mt32);
    json.Field("pid", status.pid);
    json.Field("received", status.received);
    json.Field("played", status.played);
    json.Field("dropped", status.dropped);
    json.Field("capture_start_ns", status.capture_start_ns);
    json.Field("period_frames", status.period_frames);
}

void StatusEngine(tools::JsonWriter& json, const awe::CardPorts&) {
    const card::EngineStatus status = card::ReadEngineStatus();
    json.Object("engine", [&] { EngineFields(json, status); });
}

// The MIDI bridge of this Windows directory: whether it runs, its ports and what it did.
void StatusBridge(tools::JsonWriter& json, const awe::CardPorts&) {
    const auto windir = platform::WindowsDirectory();
    // Asked once, so that the printed flag and the decision to read the status file cannot
    // disagree.
    const bool running = platform::MidiBridgeRunning(windir);
    json.Object("bridge", [&] {
        json.Field("running", running);
        // A bridge that ended leaves no ports; one killed may have left its file behind.
        const auto status = running ? platform::ReadMidiBridgeStatus(windir) : std::nullopt;
        // A bridge that is not running, or whose status yields nothing, gets a default-constructed
        // record. The report then keeps the same keys, and readers need not test for missing ones.
        const platform::MidiBridgeStatus counts = status.value_or(platform::MidiBridgeStatus{});
        json.ObjectArray("ports", counts.ports, [&](const auto& port) {
            json.Field("system", port.system);
            json.Field("name", port.name);
        });
        // A system whose ports are not running now (its server went away), and why.
        json.ObjectArray("stopped", counts.stopped, [&](const auto& stopped) {
            json.Field("system", stopped.system);
            json.Field("reason", stopped.reason);
        });
        // What makes a running port slower than it could be.
        json.ValueArray("warnings", counts.warnings);
        json.Field("received", counts.received);
        json.Field("delivered", counts.delivered);
        json.Object("dropped", [&] {
            json.Field("incomplete", counts.dropped_incomplete);
            json.Field("flood", counts.dropped_flood);
            json.Field("undelivered", counts.dropped_undelivered);
        });
    });
}

using StatusSection = void (*)(tools::JsonWriter&, const awe::CardPorts&);
// The array order is the print order. Each section writes into the open top-level object and must
// leave it open; `StatusMemory` adds two keys to it, the others one each.
const StatusSection kStatusSections[] = {StatusBasePort, StatusMixer,  StatusEmu,
                                         StatusMemory,   StatusBanks,  StatusMidi,
                                         StatusEngine,   StatusBridge, StatusCard};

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
    // Done before the opening brace is written, so a failure here leaves standard output empty.
    g_synth_status = card::ReadSynthStatus();
    if (!g_synth_status.error.empty()) {
        std::cerr << "awe32ctl: the synthesizer's record cannot be read: " << g_synth_status.error
                  << '\n';
        return 1;
    }
    // The card where it sits on the bus.
    awe::CardPorts ports(card::Open());
    // Has to come before the sections run: the mixer and EMU reads find their ports through this
    // base.
    ports.SetEmuBasePort(static_cast<std::uint16_t>(card::kBasePort + 0x400));
    tools::JsonWriter json(std::cout);
    json.BeginObject();
    for (StatusSection section : kStatusSections)
        section(json, ports);
    json.EndObject();
    json.Finish();
    return std::cout.good() ? 0 : 1;
}

int Reset(const Arguments& args) {
    if (!args.empty())
        return Fail("reset takes no arguments, got '" + args.front() + "'");
    if (!CardOnTheBus())
        return 1;
    // The power cycle is followed by separate resets for the manager's state and the
    // synthesizer's. If one of these calls throws, `main` reports it and returns 1.
    card::PowerCycle();
    card::ResetManagerState();
    card::ResetSynth();
    return 0;
}

int Memory(const Arguments& args) {
    if (args.size() != 2 || args[0] != "--total-k")
        return Fail("memory takes --total-k N");
    const std::string& text = args[1];
    // The digit test refuses signs and blanks, which `std::stoul` would accept. Six digits keep
    // the number at 999999 or less, so neither the conversion nor the later multiplication by 512
    // can overflow 32 bits.
    if (text.empty() || text.size() > 6 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return Fail("--total-k takes a whole number of K, got '" + text + "'");
    const unsigned long total_k = std::stoul(text);
    if (total_k > card::kMaxSoundMemoryWords / 512)
        return Fail("--total-k " + text + ": the card takes at most " +
                    std::to_string(card::kMaxSoundMemoryWords / 512) + " K");
    std::string reason;
    // Only the upper limit is checked above; any other refusal comes from this call, which gives
    // its reason. For 512 K it is passed 262144 words.
    if (!card::SetSoundMemoryTotal(static_cast<std::uint32_t>(total_k * 512), &reason))
        return Fail("--total-k " + text + ": " + reason);
    return 0;
}

int Engine(const Arguments& args) {
    if (args.size() != 1 || (args[0] != "start" && args[0] != "stop" && args[0] != "status"))
        return Fail("engine takes start, stop or status");
    if (!CardOnTheBus())
        return 1;
    std::string reason;
    // Each action runs only for its own word. All three words then reach the print below, so
    // `start` and `stop` also show the state read after they succeeded.
    if (args[0] == "start" && !card::StartEngine(&reason))
        return Fail("engine start: " + reason);
    if (args[0] == "stop" && !card::StopEngine(&reason))
        return Fail("engine stop: " + reason);
    return PrintObject(
        [](tools::JsonWriter& json) { EngineFields(json, card::ReadEngineStatus()); });
}

void RecorderFields(tools::JsonWriter& json, const card::RecorderStatus& status) {
    json.Field("state", status.state);
    json.Field("file", status.path);
    json.Field("pid", status.pid);
    json.Field("messages", status.events);
    json.Field("lost", status.lost);
    json.Field("result", status.result);
}

int Record(const Arguments& args) {
    // `start` needs its file name and the other two take nothing, so a lone `start` or `stop FILE`
    // is refused. The size is tested first, which keeps `args[0]` from being read when there are
    // no arguments.
    const bool start = args.size() == 2 && args[0] == "start";
    if (!start && (args.size() != 1 || (args[0] != "stop" && args[0] != "status")))
        return Fail("record takes start FILE, stop or status");
    if (!CardOnTheBus())
        return 1;
    std::string reason;
    if (start && !recorder::StartRecording(args[1], &reason))
        return Fail("record start: " + reason);
    if (args[0] == "stop") {
        if (!recorder::StopRecording(&reason))
            return Fail("record stop: " + reason);
        // On success `reason` holds the text to show the user. This is the one branch of `record`
        // that prints plain text instead of JSON.
        std::cout << reason << '\n';
        return std::cout.good() ? 0 : 1;
    }
    return PrintObject(
        [](tools::JsonWriter& json) { RecorderFields(json, card::ReadRecorderStatus()); });
}

struct Command {
    const char* name;
    int (*run)(const Arguments& args);
};
// To add a command, write a function of this signature and list it here; its arguments arrive
// without the command name, and its result becomes the exit code.
const Command kCommands[] = {{"status", Status},
                             {"reset", Reset},
                             {"memory", Memory},
                             {"engine", Engine},
                             {"record", Record}};

} // namespace

int main(int argc, char** argv) {
    Arguments words(argv + 1, argv + argc);
    // Every word is looked at before any command runs, so `reset --help` shows the help and leaves
    // the card alone.
    for (const auto& word : words)
        if (const auto code = platform::StandardOption(word, "awe32ctl", kUsage))
            return *code;
    if (words.empty())
        return platform::BadCommandLine("awe32ctl", "no command given");
    const std::string name = words.front();
    const Arguments rest(words.begin() + 1, words.end());
    // Commands may throw, for instance from the card's own functions; this turns an exception into
    // a message and exit code 1 instead of an abort.
    try {
        for (const Command& command : kCommands)
            if (name == command.name)
                return command.run(rest);
    } catch (const std::exception& e) {
        std::cerr << "awe32ctl: " << e.what() << '\n';
        return 1;
    }
    return platform::BadCommandLine("awe32ctl", "unknown command '" + name + "'");
}
