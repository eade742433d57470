/*
 * Carries rendered audio from the callback to a WAV file. Write converts floats to interleaved
 * 16-bit pairs and pushes them into the ring, while the thread in Run wakes about every 20 ms and
 * lets Drain empty it into the file. Two flags, armed_ and in_write_, let Stop shut the callback
 * out without a lock before it joins the thread and closes the file.
 */
#include "programs/awe32engine/capturewriter.h"

#include <chrono>
#include <cmath>

namespace engine {

namespace {

// Four seconds of stereo at 48 kHz: a writer held up that long by its disk loses nothing.
constexpr std::size_t kRingSamples = 2 * 48000 * 4;
constexpr std::size_t kBlockFrames = 1024;

// Full scale 1.0 becomes 32767 and -1.0 becomes -32767; louder input is clamped, so -1.5 gives
// -32768 instead of overflowing the cast.
std::int16_t ToPcm(float x) {
    const float scaled = std::nearbyint(x * 32767.0f);
    return static_cast<std::int16_t>(scaled > 32767.0f    ? 32767
                                     : scaled < -32768.0f ? -32768
                                                          : scaled);
}

} // namespace

CaptureWriter::CaptureWriter()
    : ring_(kRingSamples), convert_(2 * kBlockFrames), chunk_(2 * 8192) {}

CaptureWriter::~CaptureWriter() {
    Stop();
}

bool CaptureWriter::Start(const std::string& path, std::uint32_t rate_hz, std::string* error) {
    Stop();
    if (!file_.Open(path, rate_hz, error))
        return false;
    {
        std::lock_guard<std::mutex> guard(problem_mutex_);
        problem_.clear();
    }
    captured_ = 0;
    lost_ = 0;
    stop_ = false;
    thread_ = std::thread([this] { Run(); });
    // Armed last: the callback may push from here on, so the file, the counters and the thread
    // must be ready.
    armed_.store(true, std::memory_order_seq_cst);
    return true;
}

void CaptureWriter::Stop() {
    armed_.store(false, std::memory_order_seq_cst);
    // A block that saw the capture armed is finished before the file is closed.
    while (in_write_.load(std::memory_order_seq_cst))
        std::this_thread::yield();
    if (thread_.joinable()) {
        stop_ = true;
        thread_.join();
    }
    file_.Close();
    if (!file_.error().empty()) {
        std::lock_guard<std::mutex> guard(problem_mutex_);
        problem_ = file_.error();
    }
}

std::string CaptureWriter::Problem() const {
    std::lock_guard<std::mutex> guard(problem_mutex_);
    // A file error outranks lost frames, which are reported only when no write failed.
    if (problem_.empty() && lost_.load() > 0)
        return "the capture lost " + std::to_string(lost_.load()) +
               " frames: its disk did not keep up";
    return problem_;
}

void CaptureWriter::Write(const float* left, const float* right, int frames) {
    // Raised before armed_ is read, while Stop clears armed_ before reading this flag. With
    // sequentially consistent order, either this call sees the capture disarmed or Stop sees it
    // busy and waits.
    in_write_.store(true, std::memory_order_seq_cst);
    if (armed_.load(std::memory_order_seq_cst)) {
        for (int done = 0; done < frames;) {
            // convert_ holds 1024 frames, so a call with 2500 goes in as 1024, 1024 and 452, each
            // counted as captured or lost by itself.
            const int part = std::min<int>(frames - done, static_cast<int>(kBlockFrames));
            for (int i = 0; i < part; ++i) {
                convert_[2 * i] = ToPcm(left[done + i]);
                convert_[2 * i + 1] = ToPcm(right[done + i]);
            }
            if (ring_.Push(convert_.data(), 2 * static_cast<std::size_t>(part)))
                captured_.fetch_add(static_cast<std::uint64_t>(part), std::memory_order_relaxed);
            else
                lost_.fetch_add(static_cast<std::uint64_t>(part), std::memory_order_relaxed);
            done += part;
        }
    }
    in_write_.store(false, std::memory_order_release);
}

void CaptureWriter::Drain() {
    for (;;) {
        const std::size_t samples = ring_.Pop(chunk_.data(), chunk_.size());
        if (samples == 0)
            return;
        // After a failure the ring is still emptied, but nothing more is written.
        if (file_.error().empty() && !file_.Write(chunk_.data(), samples / 2)) {
            std::lock_guard<std::mutex> guard(problem_mutex_);
            problem_ = file_.error();
        }
    }
}

void CaptureWriter::Run() {
    while (!stop_.load()) {
        Drain();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Takes what was pushed after the last pass; Stop sets stop_ only once the callback can push
    // no more.
    Drain();
}

} // namespace engine
