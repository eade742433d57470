#pragma once
// The capture: what the audio callback renders goes, converted to 16 bits, into a lock-free
// ring; a writer thread of its own takes it out and writes the WAV file. Every block rendered
// between Start and Stop is in the file, whole; a write that fails (a full disk) is kept as the
// capture's problem and the rest is discarded.
#include "programs/awe32engine/spscring.h"
#include "programs/awe32engine/wavwriter.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace engine {

class CaptureWriter {
public:
    CaptureWriter();
    ~CaptureWriter();
    CaptureWriter(const CaptureWriter&) = delete;
    CaptureWriter& operator=(const CaptureWriter&) = delete;

    // Control thread (not on the audio thread): open the file and take blocks from the next
    // one on; stop taking, write what is left and close.
    bool Start(const std::string& path, std::uint32_t rate_hz, std::string* error);
    void Stop();
    // Empty while all is well; else why the file is not what was played. Control thread.
    std::string Problem() const;
    std::uint64_t captured_frames() const { return captured_.load(); }

    // Audio thread (safe: no lock, no allocation, no system call).
    void Write(const float* left, const float* right, int frames);

private:
    void Run();
    void Drain();

    SpscRing<std::int16_t> ring_;
    std::vector<std::int16_t> convert_; // the callback's, sized once
    std::vector<std::int16_t> chunk_;   // the writer's
    WavWriter file_;
    std::atomic<bool> armed_{false};
    std::atomic<bool> in_write_{false};
    std::atomic<bool> stop_{false};
    std::atomic<std::uint64_t> captured_{0};
    std::atomic<std::uint64_t> lost_{0};
    mutable std::mutex problem_mutex_; // the writer's and the control loop's, never the callback's
    std::string problem_;
    std::thread thread_;
};

} // namespace engine
