#pragma once
// The capture's file: a stereo 16-bit WAV file at the output's sample rate. Its header is
// brought up to date every second and at the end, so the file is complete when the engine ends
// and readable while it runs. Only a regular file is written: a FIFO, a device or a symbolic
// link is refused, and opening it never blocks.
//
// Not for the audio thread: every function here does file I/O (see capturewriter.h).
#include <cstdint>
#include <cstdio>
#include <string>

namespace engine {

class WavWriter {
public:
    WavWriter() = default;
    ~WavWriter() { Close(); }
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    bool Open(const std::string& path, std::uint32_t rate_hz, std::string* error);
    // Interleaved left/right frames; false (and `error()` says why) when the file refused them.
    bool Write(const std::int16_t* samples, std::size_t frames);
    void Close();
    bool open() const { return file_ != nullptr; }
    const std::string& error() const { return error_; }

private:
    bool WriteHeader();
    bool Fail(const char* what);
    std::FILE* file_ = nullptr;
    std::string path_;
    std::string error_;
    std::uint32_t rate_ = 44100;
    std::uint64_t frames_ = 0;
    std::uint64_t frames_at_header_ = 0;
};

} // namespace engine
