/*
 * Passes MIDI messages to a separate engine process through a mapped record, and starts, stops and
 * reports on that engine. A message goes from Current, which finds the mapping for $WINDIR, into
 * the record's ring; EnsureEngine then starts an engine if none lives. The processes share no lock
 * here: single fields are read and changed atomically, and the texts are covered by a version
 * number that is odd during a rewrite. Starting and stopping work by writing a request or spawning
 * the program, then polling the record until it shows the result or the time is up.
 */
#include "card/enginestate.h"

#include "card/monotonicclock.h"
#include "card/staterecord.h"
#include "platform/windows/programstart.h"
#include "platform/windows/windir.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>

namespace card {

namespace {

struct EngineRecord {
    MappedHeader header;
    EngineShared shared;
};

constexpr char kMagic[8] = {'A', 'W', 'E', 'E', 'N', 'G', 'N', 'E'};
// Two starts are at least this far apart, so a burst of messages starts one engine.
constexpr std::uint64_t kStartIntervalNs = 3'000'000'000;

StateRecord& Record() {
    static StateRecord record(kEngineStateFile, kMagic, 1, sizeof(EngineRecord), nullptr);
    return record;
}

// The mapping of one $WINDIR value. A message is handed over in well under a microsecond only
// if the usual case costs one getenv and one comparison, so the last mapping is kept here.
struct Cached {
    // Tells an unset WINDIR from one that is set but empty.
    bool env_set = false;
    std::string env;
    // Holds the mapping that `shared` points into, so it must live as long as that pointer is
    // used.
    std::shared_ptr<MappedFile> file;
    // Null when the mapping failed; `error` then holds the cause.
    EngineShared* shared = nullptr;
    std::string error;
    bool Matches(const char* windir) const { return windir ? env_set && env == windir : !env_set; }
};
// Freed when the program ends or the module that holds this code is unloaded, as the card's
// other records are.
struct Cache {
    std::mutex mutex;
    std::atomic<Cached*> current{nullptr};
    std::vector<std::unique_ptr<Cached>> all; // kept: another thread may still use an old one
    // The body runs before the members are destroyed, so `current` no longer points at an entry by
    // the time `all` frees it.
    ~Cache() { current = nullptr; }
};
Cache& TheCache() {
    static Cache cache;
    return cache;
}

// The first comparison takes no lock. When $WINDIR differs from the last entry's, a new entry is
// made under the mutex and published; older ones stay in `all` for threads that still hold them.
Cached* Current() {
    const char* windir = std::getenv("WINDIR");
    Cache& cache = TheCache();
    Cached* c = cache.current.load(std::memory_order_acquire);
    if (c && c->Matches(windir))
        return c;
    std::lock_guard<std::mutex> guard(cache.mutex);
    // Looked at again under the lock, as another thread may have published the same directory
    // while this one waited.
    c = cache.current.load(std::memory_order_acquire);
    if (c && c->Matches(windir))
        return c;
    auto fresh = std::make_unique<Cached>();
    fresh->env_set = windir != nullptr;
    if (windir)
        fresh->env = windir;
    try {
        fresh->file = Record().Get();
        fresh->shared = &static_cast<EngineRecord*>(fresh->file->record())->shared;
    } catch (const std::exception& e) {
        // The failure is cached too: while $WINDIR stays the same, later calls get this error and
        // do not try the mapping again.
        fresh->error = e.what();
    }
    Cached* result = fresh.get();
    cache.all.push_back(std::move(fresh));
    // The release pairs with the acquire loads above: a thread that sees the pointer also sees the
    // filled entry.
    cache.current.store(result, std::memory_order_release);
    return result;
}

// The record's fields are plain integers that other processes write, hence the builtin in place of
// std::atomic. Acquire keeps later reads from moving ahead of this one.
template <typename T> T Load(const T& field) {
    return __atomic_load_n(&field, __ATOMIC_ACQUIRE);
}

bool Executable(const std::filesystem::path& path) {
    return !path.empty() && access(path.c_str(), X_OK) == 0;
}

// Symbolic links are resolved first, so a linked program leads to the folder it really lies in. A
// null or unresolvable name gives an empty path, which EngineExecutable skips.
std::filesystem::path RealDirectory(const char* file) {
    char resolved[PATH_MAX];
    if (file == nullptr || realpath(file, resolved) == nullptr)
        return {};
    return std::filesystem::path(resolved).parent_path();
}

// The engine forks at once when started with --detach: it ends with no caller.
bool SpawnEngine() {
    const std::filesystem::path program = EngineExecutable();
    // False both when no program is found and when it cannot be started; StartEngine asks
    // EngineExecutable again to tell the two apart.
    return !program.empty() && platform::StartDetached({program.string(), "--detach"});
}

// What this process last found: the engine of that record with that pid lived at that time.
struct Verified {
    const EngineShared* shared = nullptr;
    std::uint32_t pid = 0;
    std::uint64_t at_ns = 0;
};
// One per thread, so it needs no lock; a thread's first message does the full check.
thread_local Verified t_verified;

// The usual case is two loads and comparisons: the engine this thread saw lately still has
// its pid in the record (an engine that ends clears it).
void EnsureEngine(EngineShared& shared, std::uint64_t now) {
    // Read once and used for both the comparison and the note below. An engine that was replaced
    // has another pid, so the old note does not vouch for it.
    const std::uint32_t pid = Load(shared.pid);
    if (pid != 0 && t_verified.shared == &shared && t_verified.pid == pid &&
        now - t_verified.at_ns < kEngineCheckIntervalNs)
        return;
    if (EngineLives(shared)) {
        t_verified = {&shared, pid, now};
        return;
    }
    std::uint64_t attempt = Load(shared.start_attempt_ns);
    // The time of the last attempt is shared by the processes. With an attempt at 10 s, a caller
    // at 12 s returns and one at 13 s goes on. Zero means no attempt yet, and a stored time later
    // than now does not hold back a start.
    if (attempt != 0 && now >= attempt && now - attempt < kStartIntervalNs)
        return;
    // Of several callers that read the same old time, one succeeds in replacing it and starts the
    // engine; the others fail the exchange and leave.
    if (!__atomic_compare_exchange_n(&shared.start_attempt_ns, &attempt, now, false,
                                     __ATOMIC_ACQ_REL, __ATOMIC_RELAXED))
        return; // another caller starts it
    // The result is not used: if the start fails, a message after the interval tries again.
    SpawnEngine();
}

// strnlen stops at the end of the field, should it hold no terminating zero.
std::string Text(const char* field, std::size_t size) {
    return std::string(field, strnlen(field, size));
}

// Cuts the text to leave room for a zero: a field of 8 bytes holds at most 7. The rest is zeroed,
// so no tail of a longer earlier text remains. `size` must be at least 1.
void SetText(char* field, std::size_t size, const std::string& text) {
    const std::size_t length = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(field, text.data(), length);
    std::memset(field + length, 0, size - length);
}

const char* StateName(std::uint32_t state) {
    switch (static_cast<EngineRunState>(state)) {
    case EngineRunState::Starting:
        return "starting";
    case EngineRunState::Running:
        return "running";
    case EngineRunState::Silent:
        return "silent";
    // Also catches values that are no known state.
    default:
        return "stopped";
    }
}

} // namespace

EngineShared* MapEngineShared(std::string* error) {
    Cached* c = Current();
    if (!c->shared && error)
        *error = c->error;
    return c->shared;
}

void EngineShortMessage(std::uint32_t message) {
    EngineShared* shared = Current()->shared;
    if (!shared)
        return;
    const std::uint64_t now = MonotonicNowNs();
    // Appended before the engine is looked for, so the message is already in the ring if one has
    // to be started.
    RingAppendShort(shared->ring, message, now);
    EnsureEngine(*shared, now);
}

bool EngineLongMessage(const std::uint8_t* data, std::size_t length) {
    EngineShared* shared = Current()->shared;
    // Without a record the message is dropped and still reported as taken; false is kept for a
    // ring that refuses it.
    if (!shared)
        return true;
    const std::uint64_t now = MonotonicNowNs();
    if (!RingAppendLong(shared->ring, data, length, now))
        return false;
    EnsureEngine(*shared, now);
    return true;
}

void EnginePowerCycle() {
    // A count rather than a flag: nobody has to clear it, and two cycles in a row remain two
    // changes.
    if (EngineShared* shared = Current()->shared)
        __atomic_add_fetch(&shared->power_cycles, 1, __ATOMIC_ACQ_REL);
}

void EngineDeviceOpened() {
    EngineShared* shared = Current()->shared;
    if (!shared)
        return;
    const auto self = static_cast<std::uint32_t>(getpid());
    for (auto& slot : shared->open_devices) {
        // Set anew for each slot, because a failed exchange overwrites it with the pid found
        // there.
        std::uint32_t expected = 0;
        // Takes the first free slot. A process that opens two devices holds two slots; when none
        // is free, the open goes unrecorded but the engine is still looked for below.
        if (__atomic_compare_exchange_n(&slot, &expected, self, false, __ATOMIC_ACQ_REL,
                                        __ATOMIC_RELAXED))
            break;
    }
    EnsureEngine(*shared, MonotonicNowNs());
}

void EngineDeviceClosed() {
    EngineShared* shared = Current()->shared;
    if (!shared)
        return;
    const auto self = static_cast<std::uint32_t>(getpid());
    for (auto& slot : shared->open_devices) {
        std::uint32_t expected = self;
        // Clears one slot and stops, so that a process with two open devices still holds one after
        // the first close.
        if (__atomic_compare_exchange_n(&slot, &expected, 0u, false, __ATOMIC_ACQ_REL,
                                        __ATOMIC_RELAXED))
            break;
    }
}

bool ProcessAlive(std::uint32_t pid) {
    if (pid == 0)
        return false;
    // Signal 0 delivers nothing and just tests for the process. EPERM means it exists but belongs
    // to another user. Pid 0 is refused above because kill would take it for the caller's own
    // process group.
    return kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

bool EngineLives(const EngineShared& shared) {
    const std::uint32_t pid = Load(shared.pid);
    if (!ProcessAlive(pid))
        return false;
    // A pid left by an engine that crashed may have been given to another program since.
    char comm[32] = {};
    const int fd = open(("/proc/" + std::to_string(pid) + "/comm").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return true; // no /proc to ask: trust the record
    const ssize_t n = read(fd, comm, sizeof comm - 1);
    close(fd);
    // The name read from comm ends in a newline, so the comparison covers just the length of the
    // expected name. Nothing read means that the process has gone in the meantime.
    return n > 0 &&
           std::strncmp(comm, kEngineExecutableName, std::strlen(kEngineExecutableName)) == 0;
}

// Goes through the slots to the end, even after a live one, because it also frees those of
// processes that died without closing.
bool AnyDeviceOpen(EngineShared& shared) {
    bool any = false;
    for (auto& slot : shared.open_devices) {
        std::uint32_t pid = Load(slot);
        if (pid == 0)
            continue;
        if (ProcessAlive(pid))
            any = true;
        else
            __atomic_compare_exchange_n(&slot, &pid, 0u, false, __ATOMIC_ACQ_REL, __ATOMIC_RELAXED);
    }
    return any;
}

void PublishEngineTexts(EngineShared& shared, const std::string& output,
                        const std::string& soundfont, const std::string& reason,
                        const std::string& mt32) {
    // Makes the version odd, and the addition at the end makes it even again: 4, then 5 while
    // writing, then 6. This works for one writer at a time; a second one would make it even in the
    // middle.
    __atomic_fetch_add(&shared.text_version, 1, __ATOMIC_ACQ_REL);
    SetText(shared.output, sizeof shared.output, output);
    SetText(shared.soundfont, sizeof shared.soundfont, soundfont);
    SetText(shared.reason, sizeof shared.reason, reason);
    SetText(shared.mt32, sizeof shared.mt32, mt32);
    __atomic_fetch_add(&shared.text_version, 1, __ATOMIC_ACQ_REL);
}

EngineStatus ReadEngineStatus() {
    EngineStatus status;
    std::string error;
    EngineShared* shared = MapEngineShared(&error);
    if (!shared) {
        status.reason = "the card cannot be reached: " + error;
        return status;
    }
    // Asked of the system, since an engine that crashed leaves its last state and pid in the
    // record.
    const bool alive = EngineLives(*shared);
    // Decode on a copy of the texts, taken while no rewrite was under way.
    for (int attempt = 0; attempt < 100; ++attempt) {
        // A copy counts when the version was even before it and the same after it: 4 and 4 ends
        // the loop, while 4 and then 5 or 6 means the texts changed and are copied again.
        const std::uint64_t before = Load(shared->text_version);
        if (before % 2 == 0) {
            status.output = Text(shared->output, sizeof shared->output);
            status.soundfont = Text(shared->soundfont, sizeof shared->soundfont);
            status.reason = Text(shared->reason, sizeof shared->reason);
            status.mt32 = Text(shared->mt32, sizeof shared->mt32);
            if (Load(shared->text_version) == before)
                break;
        }
        std::this_thread::yield();
    }
    const std::uint32_t state = Load(shared->state);
    status.state = alive ? StateName(state) : "stopped";
    if (!alive && static_cast<EngineRunState>(state) != EngineRunState::Stopped)
        status.reason = "the engine ended without saying so";
    status.pid = alive ? Load(shared->pid) : 0;
    status.received = Load(shared->ring.appended);
    status.dropped = Load(shared->ring.dropped);
    status.played = Load(shared->played);
    status.capture_start_ns = Load(shared->capture_start_ns);
    status.period_frames = Load(shared->period_frames);
    return status;
}

bool StartEngine(std::string* reason, int wait_ms) {
    std::string error;
    EngineShared* shared = MapEngineShared(&error);
    if (!shared) {
        if (reason)
            *reason = "the card cannot be reached: " + error;
        return false;
    }
    // An engine that is already starting is not spawned twice; the loop below just waits for it.
    if (ReadEngineStatus().state == "stopped") {
        // A request left by an earlier StopEngine would otherwise still stand when the new engine
        // comes up.
        __atomic_store_n(&shared->stop_requested, 0, __ATOMIC_RELEASE);
        // Stamped before the spawn, so that messages arriving meanwhile do not make EnsureEngine
        // start another.
        __atomic_store_n(&shared->start_attempt_ns, MonotonicNowNs(), __ATOMIC_RELEASE);
        if (!SpawnEngine()) {
            if (reason)
                *reason = EngineExecutable().empty()
                              ? std::string("the engine program ") + kEngineExecutableName +
                                    " is not installed"
                              : "the engine program cannot be started";
            return false;
        }
    }
    // The state is checked before each sleep, so a wait_ms of 0 still checks once and 100 checks
    // eleven times.
    for (int waited = 0; waited <= wait_ms; waited += 10) {
        const EngineStatus status = ReadEngineStatus();
        if (status.state == "running" || status.state == "silent")
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (reason)
        *reason = "the engine did not start within " + std::to_string(wait_ms) + " ms";
    return false;
}

bool StopEngine(std::string* reason, int wait_ms) {
    std::string error;
    EngineShared* shared = MapEngineShared(&error);
    if (!shared) {
        if (reason)
            *reason = "the card cannot be reached: " + error;
        return false;
    }
    const EngineStatus status = ReadEngineStatus();
    if (status.state == "stopped")
        return true;
    __atomic_store_n(&shared->stop_requested, 1, __ATOMIC_RELEASE);
    for (int waited = 0; waited <= wait_ms; waited += 10) {
        // The pid was noted before the request. The engine has ended when that process is gone or
        // the record no longer names it, as when it cleared its pid or another engine took over.
        if (!ProcessAlive(status.pid) || Load(shared->pid) != status.pid)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (reason)
        *reason = "the engine (pid " + std::to_string(status.pid) + ") did not end";
    return false;
}

std::filesystem::path EngineExecutable() {
    std::vector<std::filesystem::path> folders;
    Dl_info info{};
    // Gives the file of the module that holds this function, which may be a shared library far
    // from the running program; that program's own folder is tried second.
    if (dladdr(reinterpret_cast<void*>(&EngineExecutable), &info) != 0)
        folders.push_back(RealDirectory(info.dli_fname));
    folders.push_back(RealDirectory("/proc/self/exe"));
    for (const auto& folder : folders) {
        if (folder.empty())
            continue;
        // A program, libplatform.so or a driver: bin/, lib/meridola/ or lib/meridola/system/
        // of the build tree or of the installed prefix, which have one layout.
        for (const char* relative : {".", "../../bin", "../../../bin"}) {
            // From /opt/x/lib/meridola, "../../bin" leads to /opt/x/bin; a program in bin/ finds
            // the engine beside itself through ".".
            const std::filesystem::path candidate =
                (folder / relative / kEngineExecutableName).lexically_normal();
            if (Executable(candidate))
                return candidate;
        }
    }
    return {};
}

} // namespace card
