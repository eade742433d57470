/*
 * Shares a recorder's progress between processes through one mapped record. The writer brackets
 * its text changes with a version counter that is odd during the rewrite, and the reader copies
 * the texts again until it sees the same even version before and after. Numbers are loaded one by
 * one, and a recorder whose process has gone is reported as idle.
 */
#include "card/recorderstate.h"

#include "card/enginestate.h"
#include "card/staterecord.h"

#include <cstring>
#include <thread>

namespace card {

namespace {

struct RecorderRecord {
    MappedHeader header;
    RecorderShared shared;
};

constexpr char kMagic[8] = {'A', 'W', 'E', 'R', 'E', 'C', 'R', 'D'};

StateRecord& Record() {
    static StateRecord record(kRecorderStateFile, kMagic, 1, sizeof(RecorderRecord), nullptr);
    return record;
}

template <typename T> T Load(const T& field) {
    return __atomic_load_n(&field, __ATOMIC_ACQUIRE);
}

// Stops at the first zero byte or at N, so a field without a terminator is not read past its end.
template <std::size_t N> std::string Text(const char (&field)[N]) {
    return std::string(field, strnlen(field, N));
}

// Keeps at most N - 1 bytes and zeroes the rest: a 256-byte field holds 255 and still ends in
// zero.
template <std::size_t N> void SetText(char (&field)[N], const std::string& text) {
    const std::size_t length = text.size() < N - 1 ? text.size() : N - 1;
    std::memcpy(field, text.data(), length);
    std::memset(field + length, 0, N - length);
}

} // namespace

RecorderShared* MapRecorderShared(std::string* error) {
    try {
        // The mapping stays valid while the record's holder keeps it; the record is kept for
        // the process's life, as the engine's is.
        static thread_local std::shared_ptr<MappedFile> held;
        // Each thread holds its own reference, so a remap made by another thread does not unmap
        // the record under this one.
        held = Record().Get();
        return &static_cast<RecorderRecord*>(held->record())->shared;
    } catch (const std::exception& e) {
        if (error)
            *error = e.what();
        return nullptr;
    }
}

void PublishRecorderTexts(RecorderShared& shared, const std::string& path,
                          const std::string& result) {
    // From 4, say, this goes to 5 and the second increment to 6; a reader discards what it copied
    // in between.
    __atomic_fetch_add(&shared.text_version, 1, __ATOMIC_ACQ_REL);
    SetText(shared.path, path);
    SetText(shared.result, result);
    __atomic_fetch_add(&shared.text_version, 1, __ATOMIC_ACQ_REL);
}

RecorderStatus ReadRecorderStatus() {
    RecorderStatus status;
    RecorderShared* shared = MapRecorderShared(&status.result);
    if (!shared)
        return status;
    // The limit keeps a version that stays odd from holding the caller forever.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::uint64_t before = Load(shared->text_version);
        if (before % 2 == 0) {
            status.path = Text(shared->path);
            status.result = Text(shared->result);
            if (Load(shared->text_version) == before)
                break;
        }
        std::this_thread::yield();
    }
    const std::uint32_t pid = Load(shared->pid);
    const bool alive = ProcessAlive(pid);
    const auto state = static_cast<RecorderRunState>(Load(shared->state));
    status.pid = alive ? pid : 0;
    status.state = !alive                                 ? "idle"
                   : state == RecorderRunState::Recording ? "recording"
                   : state == RecorderRunState::Writing   ? "writing"
                                                          : "idle";
    // Recording or Writing left behind by a dead process means it never finished, so the stored
    // result is replaced.
    if (!alive && state != RecorderRunState::Idle)
        status.result = "the recorder ended without writing " + status.path;
    status.started_ns = Load(shared->started_ns);
    status.events = Load(shared->events);
    status.lost = Load(shared->lost);
    status.finished = Load(shared->finished);
    return status;
}

} // namespace card
