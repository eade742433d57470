#pragma once
// The capture: a 44.1 kHz stereo 16-bit WAV file of exactly what is played. Its header is
// brought up to date every second and at the end, so the file is complete when the engine ends
// and readable while it runs.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace engine {

class WavWriter {
public:
    WavWriter() = default;
    ~WavWriter() { Close(); }
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    bool Open(const std::string& path, std::string* error);
    void Write(const float* left, const float* right, int frames);
    void Close();
    bool open() const { return file_ != nullptr; }

private:
    void WriteHeader();
    std::FILE* file_ = nullptr;
    std::uint64_t frames_ = 0;
    std::uint64_t frames_at_header_ = 0;
    std::vector<std::int16_t> pcm_;
};

} // namespace engine
