// MIDI through the ports: a short message from the multimedia system to a JACK port, a note
// from a JACK port through the bridge into the card, configuration SysEx into QUINTARO.
// Latencies are reported as p50 and p99 counters (microseconds).
#include "card/synth.h"
#include "platform/windows/midiout.h"
#include "platform/windows/mmsystem.h"
#include "platform/windows/windir.h"
#include "programs/midibridge/bridgestatus.h"
#include "sysex/configmessage.h"
#include "tests/support/midiports.h"
#include "tests/support/testwindir.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Measures how MIDI passes between processes, and what the bridge costs when idle and when told to
// stop. The benchmarks set up a Windows directory, then a JACK server, then, where needed, a
// bridge; locals are destroyed in reverse, so the server outlasts the bridge that uses it. Arrival
// is judged by running totals, from the recording port, the card or the bridge's status, which are
// compared with the number sent so far. Single-message timings are gathered in a vector and
// reduced to percentiles at the end.
void Percentiles(benchmark::State& state, std::vector<double>& micros) {
    // A run that failed before its first sample has no element to index, so its counters stay
    // unset.
    if (micros.empty())
        return;
    std::sort(micros.begin(), micros.end());
    // With 500 samples this reads index 250, the upper of the two middle values; the p99 below
    // reads index 495.
    state.counters["p50_us"] = micros[micros.size() / 2];
    state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
}

// A benchmark that has no server or no bridge is skipped, saying why.
bool Up(benchmark::State& state, const testsupport::JackServer& jack) {
    if (!jack.ok())
        state.SkipWithError(jack.error().c_str());
    return jack.ok();
}

bool Up(benchmark::State& state, testsupport::BridgeProcess& bridge) {
    // Senders look up a bridge port by name straight after this, so the ports have to exist first.
    const bool up = bridge.WaitForPorts(2, 10s);
    if (!up)
        state.SkipWithError("the bridge did not come up");
    return up;
}

void BM_ShortMessageToAJackPort(benchmark::State& state) {
    testsupport::TempWindowsDirectory windir;
    testsupport::JackServer jack;
    if (!Up(state, jack))
        return;
    testsupport::RecordingPort port(RtMidi::UNIX_JACK, "Bench Synth", "in");
    // Unloading comes after the recording port is up and before the devices are counted, so the
    // search below runs with the port already there.
    platform::UnloadMidiDrivers();
    // Stays -1 when no name matches, which the open below tests before the cast to unsigned.
    int device = -1;
    for (std::uint16_t d = 0; d < platform::midiOutGetNumDevs(); ++d) {
        platform::MIDIOUTCAPS caps{};
        platform::midiOutGetDevCaps(d, &caps, sizeof caps);
        if (std::strcmp(caps.szPname, "Bench Synth:in") == 0)
            device = d;
    }
    platform::HMIDIOUT handle = 0;
    if (device < 0 || platform::midiOutOpen(&handle, static_cast<std::uint16_t>(device), 0, 0,
                                            platform::CALLBACK_NULL) != 0) {
        state.SkipWithError("the JACK port is no device");
        return;
    }
    std::vector<double> micros;
    std::size_t sent = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        // The bytes are packed lowest first: 0x90 is note-on for the first channel, 0x3C is note
        // 60 and 0x64 is velocity 100.
        platform::midiOutShortMsg(handle, 0x643C90);
        ++sent;
        // WaitFor takes the total since the port was opened, not a count of new messages: the
        // third send waits for three. Fewer than that means the two seconds ran out.
        if (const auto got = port.WaitFor(sent, 2s).size(); got < sent) {
            const std::string error = "message " + std::to_string(sent) + " did not arrive (" +
                                      std::to_string(got) + " did)";
            state.SkipWithError(error.c_str());
            // SkipWithError does not leave a range-for over the state by itself, so the loop has
            // to be broken here; the failed message adds no sample.
            break;
        }
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    Percentiles(state, micros);
    platform::midiOutClose(handle);
    platform::UnloadMidiDrivers();
}

void BM_NoteThroughTheBridgeIntoTheCard(benchmark::State& state) {
    testsupport::TempWindowsDirectory windir;
    testsupport::JackServer jack;
    if (!Up(state, jack))
        return;
    testsupport::BridgeProcess bridge;
    if (!Up(state, bridge))
        return;
    testsupport::SendingPort sender(
        RtMidi::UNIX_JACK,
        testsupport::BridgePortName(RtMidi::UNIX_JACK, platform::kBridgeSynthPort));
    std::vector<double> micros;
    // The card's count may not start at zero, so it is read once before sending and raised by one
    // per note: from 7, the first note is in when the count reaches 8.
    std::uint64_t expected = card::ReadSynthStatus().received;
    for (auto _ : state) {
        const auto start = Clock::now();
        sender.Send({0x90, 0x3C, 0x64});
        ++expected;
        // Polled tightly: the wait is what is measured.
        bool arrived = false;
        for (const auto end = start + 2s; !arrived && Clock::now() < end;) {
            arrived = card::ReadSynthStatus().received >= expected;
            // The sleep limits the resolution: a note that lands just after a check is seen at
            // least 50 microseconds late.
            if (!arrived)
                usleep(50);
        }
        if (!arrived) {
            state.SkipWithError("a note did not reach the card");
            break;
        }
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    Percentiles(state, micros);
}

// Configuration messages as fast as the sender gives them; the time until the bridge has
// handed every one to QUINTARO.
void BM_SysExIntoQuintaro(benchmark::State& state) {
    testsupport::TempWindowsDirectory windir;
    testsupport::JackServer jack;
    if (!Up(state, jack))
        return;
    testsupport::BridgeProcess bridge;
    if (!Up(state, bridge))
        return;
    testsupport::SendingPort sender(
        RtMidi::UNIX_JACK,
        testsupport::BridgePortName(RtMidi::UNIX_JACK, platform::kBridgeQuintaroPort));
    const sysex::Bytes body = {20, 3, 12, 26, 27, 11, 5, 4};
    const auto message = sysex::BuildConfigMessage('M', body);
    const testsupport::MidiBytes bytes(message->begin(), message->end());
    const auto windows = platform::WindowsDirectory();
    constexpr int kMessages = 1000; // the bridge reports every 250 ms: enough to outweigh that
    // One bridge serves all iterations and its counts keep growing, so the target grows too: 1000,
    // 2000, then 3000.
    std::uint64_t delivered = 0;
    for (auto _ : state) {
        for (int i = 0; i < kMessages; ++i) {
            sender.Send(bytes);
            // Pauses after messages 100, 200 and so on up to 1000: ten pauses, which add at least
            // 50 ms to each timed iteration.
            if (i % 100 == 99)
                usleep(5000); // the sender's own buffer holds only so much
        }
        delivered += kMessages;
        const bool done = testsupport::WaitUntil(
            [&] {
                const auto status = platform::ReadMidiBridgeStatus(windows);
                // A status that cannot be read yet just means another try. Dropped messages count
                // towards the target, so the wait ends once each message is accounted for, and a
                // drop does not hold it until the timeout.
                return status &&
                       status->delivered + status->dropped_flood + status->dropped_undelivered >=
                           delivered;
            },
            30s);
        if (!done) {
            state.SkipWithError("the messages were not all handed on");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kMessages);
    state.SetBytesProcessed(state.iterations() * kMessages * static_cast<int64_t>(bytes.size()));
}

// The bridge's processor time over 5 s on a JACK server with nothing to do, as a share of one
// core (utime + stime of /proc/PID/stat).
double CpuSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The fields after the command name, which may hold spaces, in brackets.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    // Counting starts at 3 because the process id and the name were cut off above: the twelfth
    // word read is field 14, utime, and the next is stime.
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14)
            utime = std::stoull(field);
        if (i == 15)
            stime = std::stoull(field);
    }
    // Both times are in clock ticks: at 100 ticks per second, 7 ticks make 0.07 s.
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

void BM_BridgeIdleOnJack(benchmark::State& state) {
    testsupport::TempWindowsDirectory windir;
    testsupport::JackServer jack;
    if (!Up(state, jack))
        return;
    testsupport::BridgeProcess bridge;
    if (!Up(state, bridge))
        return;
    constexpr auto kIdle = 5s;
    double core_share = 0;
    for (auto _ : state) {
        const double before = CpuSeconds(bridge.pid());
        const auto start = Clock::now();
        std::this_thread::sleep_for(kIdle);
        const double spent = CpuSeconds(bridge.pid()) - before;
        // Divides by the time that really passed, since a sleep may overrun: 0.05 s of processor
        // time over 5 s is 0.01, reported as 1 percent.
        core_share = spent / std::chrono::duration<double>(Clock::now() - start).count();
    }
    state.counters["core_percent"] = core_share * 100;
}

// From SIGTERM to the bridge's exit, fresh and after it has passed MIDI.
void BM_BridgeEndsOnSigterm(benchmark::State& state) {
    testsupport::TempWindowsDirectory windir;
    testsupport::JackServer jack;
    if (!Up(state, jack))
        return;
    std::vector<double> millis;
    for (auto _ : state) {
        // Each iteration needs a bridge of its own, because stopping ends it; its start and the
        // optional note are kept out of the timing.
        state.PauseTiming();
        testsupport::BridgeProcess bridge;
        if (!Up(state, bridge))
            return;
        if (state.range(0) != 0) {
            testsupport::SendingPort sender(
                RtMidi::UNIX_JACK,
                testsupport::BridgePortName(RtMidi::UNIX_JACK, platform::kBridgeSynthPort));
            // Read before sending; read afterwards, the count might already include the note and
            // the wait would expect one too many.
            const std::uint64_t expected = card::ReadSynthStatus().received + 1;
            sender.Send({0x90, 0x3C, 0x64});
            testsupport::WaitUntil([&] { return card::ReadSynthStatus().received >= expected; },
                                   2s);
        }
        state.ResumeTiming();
        const auto start = Clock::now();
        const int code = bridge.Stop(SIGTERM);
        millis.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        if (code != 0) {
            state.SkipWithError("the bridge did not end cleanly");
            break;
        }
    }
    // The library reports an average over the iterations; this keeps the slowest stop, which an
    // average would hide.
    if (!millis.empty())
        state.counters["max_ms"] = *std::max_element(millis.begin(), millis.end());
}

} // namespace

// Real time is used because the work happens in other threads and processes while this one waits,
// which its own processor time would miss. The fixed iteration count keeps the library from
// rerunning the whole setup to find one.
BENCHMARK(BM_ShortMessageToAJackPort)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->Iterations(500);
BENCHMARK(BM_NoteThroughTheBridgeIntoTheCard)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->Iterations(300);
BENCHMARK(BM_BridgeIdleOnJack)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
// Runs as two benchmarks: 0 stops a fresh bridge, 1 stops one that has been sent a note.
BENCHMARK(BM_BridgeEndsOnSigterm)
    ->ArgName("after_midi")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);
BENCHMARK(BM_SysExIntoQuintaro)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

BENCHMARK_MAIN();
